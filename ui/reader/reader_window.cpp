/*
 * Builds and runs the reader window: the message list over a reading pane (status line and session
 * log) in a movable splitter, with a button bar below. Each column gets a floor measured from
 * sample rows, and fitToWidth scales the columns with the window without going below those floors.
 * A posted event starts the listing once the window is shown; a double-click or Enter reads the
 * selected row, and the delete button runs the delete pass. The passes share state_ through
 * context_ and block until they end, pumping events, so Cancel clicks arrive as nested calls that
 * clear state_.reading.
 */
#include "ui/reader/reader_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QWindow>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "settings/catalogue_texts.h"
#include "ui/dialogs/information_dialog.h"
#include "ui/dialogs/confirmation_dialog.h"
#include "ui/dialogs/skin.h"
#include "reader/reader_formats.h"

namespace {

// Posted to the window once it is on screen, so the listing starts after it appeared.
const QEvent::Type StartUpEvent = QEvent::Type(QEvent::User + 1);

// The client size that the base column widths and the splitter's first sizes are drawn for.
constexpr int ClientWidth = 734;
constexpr int ClientHeight = 461;
// Starting height of the session log below the status bar.
constexpr int LogHeight = 136;
// Outer size with the frame included; showEvent turns it into a client minimum.
const QSize MinimumOuterSize(600, 400);

struct Column {
    int width;
    Qt::Alignment alignment;
};
// Column 0 (the message number) keeps its width; the others scale with the
// window, and none gets narrower than its caption and the values it shows.
constexpr Column Columns[] = {{24, Qt::AlignLeft},   {100, Qt::AlignLeft},   {200, Qt::AlignLeft},
                              {160, Qt::AlignLeft},  {60, Qt::AlignHCenter}, {80, Qt::AlignHCenter},
                              {80, Qt::AlignHCenter}};
constexpr int ColumnCount = int(std::size(Columns));
// When floors push columns wider, the subject and sender columns give up width first; the date
// column's base width also serves the time column.
constexpr int SubjectColumn = 2;
constexpr int FromColumn = 3;
constexpr int DateColumn = 5;

// Rows that hold the widest values the columns show: numbers of five digits
// beside their check box, sizes up to 9999 KB, the user's date and time formats
// over every month and both halves of the day.
void addWidestValues(QTreeWidget* list) {
    // Odd months take 10:58:58 and even months 22:58:58, so both halves of the day are measured;
    // the checked box adds its width to column 0.
    for (int month = 1; month <= 12; ++month) {
        const QDateTime when(QDate(2026, month, 28), QTime(month % 2 ? 10 : 22, 58, 58));
        auto* row = new QTreeWidgetItem(list, {QStringLiteral("99999"), {}, {}, {}, sizeText(9999 * 1024),
                                               dateText(when), timeText(when)});
        row->setCheckState(0, Qt::Checked);
    }
}

// Draws the grid lines of a report-style list.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(QColor(0xd8, 0xd8, 0xd8));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

}  // namespace

ReaderWindow::ReaderWindow(SettingsStore& settings, const LanguageCatalogue& catalogue, std::function<QDateTime()> now,
                           InformationDialog& information, ConfirmationDialog& confirmation)
    : messageList(new QTreeWidget(this)),
      statusLine(new QLabel),
      sessionLog(new QPlainTextEdit(this)),
      checkAllButton(new QPushButton),
      uncheckAllButton(new QPushButton),
      deleteButton(new QPushButton),
      closeButton(new QPushButton),
      catalogue_(catalogue),
      information_(information),
      confirmation_(confirmation),
      context_{settings,
               catalogue,
               std::move(now),
               state_,
               [this](const QString& line) { appendLog(line); },
               [] { QCoreApplication::processEvents(); }},
      listing_(context_),
      reading_(context_),
      deleting_(context_) {
    createControls();
}

ReaderWindow::~ReaderWindow() = default;

void ReaderWindow::createControls() {
    using namespace Texts;
    setWindowTitle(QStringLiteral("Pendrake"));
    setWindowIcon(Skin::programIcon());
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    setFont(font);

    messageList->setColumnCount(ColumnCount);
    messageList->setRootIsDecorated(false);
    messageList->setUniformRowHeights(true);
    messageList->setAllColumnsShowFocus(true);
    messageList->setSelectionBehavior(QAbstractItemView::SelectRows);
    messageList->setSelectionMode(QAbstractItemView::SingleSelection);
    messageList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    messageList->setItemDelegate(new GridDelegate(messageList));
    messageList->header()->setStretchLastSection(false);
    messageList->setStyleSheet(QStringLiteral("QTreeWidget { background: white; }"));
    const QStringList captions{
        QStringLiteral("N"),           catalogue_.text(Reader::MailBox), catalogue_.text(Reader::Subject),
        catalogue_.text(Reader::From), catalogue_.text(Reader::Size),    catalogue_.text(Reader::Date),
        catalogue_.text(Reader::Time)};
    messageList->setHeaderLabels(captions);
    addWidestValues(messageList);
    for (int column = 0; column < ColumnCount; ++column) {
        messageList->headerItem()->setTextAlignment(column, Columns[column].alignment | Qt::AlignVCenter);
        // Each floor is the larger of the caption's width and the sample values' width, measured
        // before clear() removes the sample rows.
        minimumWidths_[column] = std::max(messageList->header()->sectionSizeHint(column),
                                          static_cast<QAbstractItemView*>(messageList)->sizeHintForColumn(column));
        // A column starts at its base width or its floor, whichever is wider.
        messageList->setColumnWidth(column, std::max(Columns[column].width, minimumWidths_[column]));
    }
    // Removes the sample rows, which were there only to be measured.
    messageList->clear();
    // A double-click anywhere in the list counts, also below the rows, where
    // its first click has just cleared the selection; Enter reads the selected row.
    messageList->viewport()->installEventFilter(this);
    // The list itself receives Enter, while its viewport receives the mouse.
    messageList->installEventFilter(this);

    // The list and the reading pane share the window's height; the user moves the line between them.
    auto* splitter = new QSplitter(Qt::Vertical, this);
    // Neither the list nor the reading pane can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);
    auto* readingPane = new QWidget;
    auto* statusBar = new QWidget(readingPane);
    statusBar->setFixedHeight(36);
    statusLine->setParent(statusBar);
    statusLine->setGeometry(16, 8, 700, 16);

    sessionLog->setParent(readingPane);
    sessionLog->setReadOnly(true);
    // The log's minimum limits how far the splitter can squeeze the reading pane.
    sessionLog->setMinimumHeight(60);
    sessionLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sessionLog->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; }"));

    auto* buttonBar = new QWidget(this);
    buttonBar->setObjectName(QStringLiteral("readerButtons"));
    buttonBar->setFixedHeight(42);
    for (QPushButton* button : {checkAllButton, uncheckAllButton, deleteButton, closeButton}) button->setParent(buttonBar);
    checkAllButton->setGeometry(8, 6, 120, 30);
    uncheckAllButton->setGeometry(136, 6, 120, 30);
    deleteButton->setGeometry(264, 6, 120, 30);
    // closeButton starts where a 734-wide client puts it; fitToWidth keeps it 150 pixels from the
    // outer right edge.
    closeButton->setGeometry(600, 6, 120, 30);
    checkAllButton->setText(catalogue_.text(Reader::CheckAll));
    uncheckAllButton->setText(catalogue_.text(Reader::UncheckAll));
    deleteButton->setText(catalogue_.text(Reader::Delete));
    closeButton->setText(catalogue_.text(Buttons::Close));
    // The row buttons appear only after a listing has found rows.
    setRowButtonsVisible(false);
    // Without auto-default, Enter never presses one of the buttons.
    for (QPushButton* button : {checkAllButton, uncheckAllButton, deleteButton, closeButton}) button->setAutoDefault(false);
    connect(checkAllButton, &QPushButton::clicked, this, [this] { checkAll(); });
    connect(uncheckAllButton, &QPushButton::clicked, this, [this] { uncheckAll(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { deleteChecked(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { closeOrCancel(); });

    auto* paneLayout = new QVBoxLayout(readingPane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->setSpacing(0);
    paneLayout->addWidget(statusBar);
    paneLayout->addWidget(sessionLog, 1);
    splitter->addWidget(messageList);
    splitter->addWidget(readingPane);
    // When the window is resized, the list takes two thirds of the height change and the reading
    // pane one third.
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttonBar);

    setTabOrder(messageList, sessionLog);
    setTabOrder(sessionLog, checkAllButton);
    setTabOrder(checkAllButton, uncheckAllButton);
    setTabOrder(uncheckAllButton, deleteButton);
    setTabOrder(deleteButton, closeButton);

    // Resized before the splitter sizes are set. With a 42-high button bar and a 36-high status
    // bar, the list starts at 247 pixels less the handle width, and the pane at 172.
    resize(ClientWidth, ClientHeight);
    // The log starts at its old height: the list gets the rest.
    splitter->setSizes({ClientHeight - buttonBar->height() - splitter->handleWidth() - statusBar->height() - LogHeight,
                        statusBar->height() + LogHeight});
    // Centred on the primary screen's available area, when there is a screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool ReaderWindow::event(QEvent* event) {
    // The start-up event is the window's own, so it is consumed here.
    if (event->type() == StartUpEvent) {
        startListing();
        return true;
    }
    return QDialog::event(event);
}

bool ReaderWindow::eventFilter(QObject* watched, QEvent* event) {
    // Once the list has taken the click, so the selection is the one the user sees.
    if (watched == messageList->viewport() && event->type() == QEvent::MouseButtonDblClick)
        QMetaObject::invokeMethod(this, &ReaderWindow::readSelectedMessage, Qt::QueuedConnection);
    // Enter on the list reads the selected row at once and is consumed, so neither the list nor
    // the dialog acts on it.
    if (watched == messageList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            readSelectedMessage();
            return true;
        }
    }
    // Every other event passes on unchanged, the double-click included.
    return QDialog::eventFilter(watched, event);
}

void ReaderWindow::changeEvent(QEvent* event) {
    // Top-most only while the user works in it: another program's window, or
    // a dialog of this one, can come in front once it is left.
    if (event->type() == QEvent::ActivationChange && windowHandle())
        windowHandle()->setFlag(Qt::WindowStaysOnTopHint, isActiveWindow());
    QDialog::changeEvent(event);
}

void ReaderWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The frame size is known only once the window is shown; a frame of, say, 16 by 39 makes the
    // client minimum 584 by 361.
    const QSize frame = frameGeometry().size() - size();
    setMinimumSize(MinimumOuterSize - frame);
    // A later show event, such as one after a restore, posts nothing, so the listing runs once per
    // window.
    if (startPosted_) return;
    startPosted_ = true;
    QCoreApplication::postEvent(this, new QEvent(StartUpEvent));
}

void ReaderWindow::startListing() {
    show();
    listMessages();
}

void ReaderWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    fitToWidth();
}

void ReaderWindow::fitToWidth() {
    const int outerWidth = frameGeometry().width();
    closeButton->move(outerWidth - 150, closeButton->y());
    statusLine->resize(outerWidth - 50, statusLine->height());
    const double scale = double(outerWidth) / ClientWidth;
    // Column 0 keeps its current width; whatever it has above its base of 24 counts as excess to
    // give back.
    int widths[ColumnCount] = {messageList->columnWidth(0)};
    int excess = widths[0] - Columns[0].width;
    for (int column = 1; column < ColumnCount; ++column) {
        // The time column scales as the date column does.
        const int scaled = int(roundHalfEven(Columns[std::min(column, DateColumn)].width * scale));
        // A floor above the scaled width raises the column, and the raise adds to the excess.
        widths[column] = std::max(scaled, minimumWidths_[column]);
        excess += widths[column] - scaled;
    }
    // What the columns took beyond the scaled widths comes off the subject and
    // the sender, so the time column stays in view.
    for (const int column : {SubjectColumn, FromColumn}) {
        // Each column gives at most what it has above its floor. Example at scale 1: column 0 at a
        // floor of 40 and the size column at a floor of 70 give an excess of 16 + 10 = 26. The
        // subject column gives all 26 and drops from 200 to 174 if its floor allows. Excess left
        // after both columns is taken from no column.
        const int taken = std::clamp(excess, 0, widths[column] - minimumWidths_[column]);
        widths[column] -= taken;
        excess -= taken;
    }
    // Column 0 is never set here; only createControls sets its width.
    for (int column = 1; column < ColumnCount; ++column) messageList->setColumnWidth(column, widths[column]);
}

void ReaderWindow::closeEvent(QCloseEvent* event) {
    // While a pass runs, the window refuses to close; the pass must end or be cancelled first.
    if (state_.reading) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ReaderWindow::reject() {
    // Esc and other rejects are ignored while a pass runs, just as closeEvent ignores a close.
    if (!state_.reading) QDialog::reject();
}

void ReaderWindow::keyPressEvent(QKeyEvent* event) {
    // Esc closes from whichever control has the focus (not while a pass runs).
    if (event->key() == Qt::Key_Escape) {
        // close() passes through closeEvent, which ignores it while a pass runs.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Takes the log lines the passes send through context_.
void ReaderWindow::appendLog(const QString& line) { sessionLog->appendPlainText(line); }

void ReaderWindow::addRow(const ReaderRow& row) {
    auto* item = new QTreeWidgetItem(messageList, QStringList{QString::number(row.number), row.mailbox, row.subject, row.from,
                                                        row.size, row.date, row.time});
    // The rows are checkable but not editable, and each row arrives unchecked.
    item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    item->setCheckState(0, Qt::Unchecked);
    for (int column = 0; column < ColumnCount; ++column)
        item->setTextAlignment(column, Columns[column].alignment | Qt::AlignVCenter);
}

// Rebuilds messageList from rows_ in the same order, so every rebuilt row is unchecked.
void ReaderWindow::showRows() {
    messageList->clear();
    for (const ReaderRow& row : rows_) addRow(row);
}

// Index i of rows_ is item i of messageList; an index past the list counts as unchecked.
bool ReaderWindow::rowChecked(qsizetype i) const {
    const QTreeWidgetItem* item = messageList->topLevelItem(int(i));
    return item && item->checkState(0) == Qt::Checked;
}

void ReaderWindow::setAllChecked(bool checked) {
    for (int i = 0; i < messageList->topLevelItemCount(); ++i)
        messageList->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void ReaderWindow::setRowButtonsVisible(bool visible) {
    for (QPushButton* button : {checkAllButton, uncheckAllButton, deleteButton}) button->setVisible(visible);
}

void ReaderWindow::setRowButtonsEnabled(bool enabled) {
    for (QPushButton* button : {checkAllButton, uncheckAllButton, deleteButton}) button->setEnabled(enabled);
}

void ReaderWindow::listMessages() {
    using namespace Texts;
    // Clears whatever an earlier listing left and turns Close into Cancel before the pass starts.
    setRowButtonsVisible(false);
    closeButton->setText(catalogue_.text(Buttons::Cancel));
    statusLine->clear();
    sessionLog->clear();
    rows_.clear();
    messageList->clear();
    state_.mode = ReaderMode::Listing;
    state_.reading = true;

    // Each row is shown as soon as the pass reports it. It goes into rows_ and messageList
    // together, so index i means the same row in both.
    listing_.rowListed = [this](const ReaderRow& row) {
        rows_.append(row);
        addRow(row);
    };
    const ListingTotals totals = listing_.run();

    // Mode goes back to Idle only after run returns, and that is the value passStillEnding checks.
    state_.mode = ReaderMode::Idle;
    state_.reading = false;
    closeButton->setText(catalogue_.text(Buttons::Close));
    statusLine->setText(listingStatus(totals, !rows_.isEmpty(), catalogue_));
    if (rows_.isEmpty()) {
        closeButton->setFocus();
        return;
    }
    setRowButtonsVisible(true);
    // A fresh listing starts with every row checked.
    setAllChecked(true);
    messageList->setFocus();
}

void ReaderWindow::readSelectedMessage() {
    using namespace Texts;
    // Nothing is read while a pass runs or is still winding down, or when the listing found no
    // rows.
    if (passStillEnding() || state_.reading || rows_.isEmpty()) return;
    // The log is cleared even when the click finds no selected row.
    if (!sessionLog->document()->isEmpty()) sessionLog->clear();
    QTreeWidgetItem* item = messageList->currentItem();
    // A double-click below the rows leaves a current item that is no longer selected, and that
    // item is not read.
    if (item == nullptr || !item->isSelected()) return;
    const ReaderRow row = rows_.value(messageList->indexOfTopLevelItem(item));

    // While the message is read, the row buttons stay visible but disabled, and closeButton
    // becomes Cancel.
    setRowButtonsEnabled(false);
    closeButton->setText(catalogue_.text(Buttons::Cancel));
    statusLine->clear();
    sessionLog->clear();
    state_.mode = ReaderMode::Reading;
    state_.reading = true;

    const ReadingResult result = reading_.run(row);
    // The pass's caption goes to the status line, and its lines fill the cleared log.
    statusLine->setText(result.caption);
    for (const QString& line : result.lines) sessionLog->appendPlainText(line);

    setRowButtonsEnabled(true);
    closeButton->setText(catalogue_.text(Buttons::Close));
    state_.mode = ReaderMode::Idle;
    state_.reading = false;
}

bool ReaderWindow::passStillEnding() const {
    // Cancel clears the flag at once, but the pass returns only after its
    // current step; a pass started meanwhile would run on top of it.
    return !state_.reading && state_.mode != ReaderMode::Idle;
}

void ReaderWindow::checkAll() {
    if (!state_.reading && !rows_.isEmpty()) setAllChecked(true);
}

void ReaderWindow::uncheckAll() {
    if (!state_.reading && !rows_.isEmpty()) setAllChecked(false);
}

void ReaderWindow::deleteChecked() {
    using namespace Texts;
    // The delete button can be clicked during a pass only in the delete pass, where it reads
    // Cancel. After the user confirms, clearing the flag and dropping the connection make the pass
    // stop after its current step.
    if (state_.reading) {
        if (!confirmation_.ask(catalogue_.text(Reader::Question2), this)) return;
        state_.reading = false;
        deleting_.abandonConnection();
        return;
    }
    // A cancelled pass that is still returning must finish before a new delete starts.
    if (passStillEnding() || rows_.isEmpty()) return;
    bool anyChecked = false;
    for (qsizetype i = 0; i < rows_.size(); ++i) anyChecked = anyChecked || rowChecked(i);
    if (!anyChecked) {
        information_.showMessage(catalogue_.text(Reader::CheckForDeleting), this);
        return;
    }
    if (!confirmation_.ask(catalogue_.text(Reader::Question3), this)) return;

    // The delete button stays enabled as the only way to cancel, and closeButton is disabled so it
    // cannot cancel the delete.
    for (QPushButton* button : {checkAllButton, uncheckAllButton, closeButton}) button->setEnabled(false);
    deleteButton->setText(catalogue_.text(Buttons::Cancel));
    sessionLog->clear();
    state_.mode = ReaderMode::Deleting;
    state_.reading = true;

    const DeleteOutcome outcome = deleting_.run(rows_, [this](qsizetype i) { return rowChecked(i); });
    // Only rows whose messages the servers removed leave the list; the others
    // stay, unchecked, and every row keeps the number its server now gives it.
    rows_ = rowsAfterDeleting(rows_, outcome.removed);
    showRows();

    state_.mode = ReaderMode::Idle;
    state_.reading = false;
    for (QPushButton* button : {checkAllButton, uncheckAllButton, closeButton}) button->setEnabled(true);
    deleteButton->setText(catalogue_.text(Reader::Delete));
    // The row buttons hide once no rows are left.
    setRowButtonsVisible(!rows_.isEmpty());
    // The count covers only sessions whose QUIT was accepted; zero shows no message.
    if (outcome.deletedCount > 0)
        information_.showMessage(QString::number(outcome.deletedCount) + u' ' + catalogue_.text(Reader::Result), this);
    closeButton->setFocus();
}

void ReaderWindow::closeOrCancel() {
    // Closes when idle. While a pass runs, closeButton reads Cancel; during a delete it is
    // disabled, so this branch sees only listing and reading.
    if (!state_.reading) {
        close();
        return;
    }
    if (!confirmation_.ask(catalogue_.text(Texts::Reader::Question1), this)) return;
    // Clearing the flag makes the pass return after its current step; only a listing also has its
    // connection abandoned at once.
    state_.reading = false;
    if (state_.mode == ReaderMode::Listing) listing_.abandonConnection();
}
