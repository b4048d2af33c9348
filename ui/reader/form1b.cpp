/*
 * Builds and runs the reader window: a checkable message list, a status line, a session log and
 * four buttons. Once the window is first shown, a posted event starts the listing pass. A
 * double-click reads the selected row, and Button3 runs the delete pass. The passes share state_
 * through context_ and block until they end, pumping events through the context's callback, so
 * clicks made meanwhile arrive as nested calls. state_.reading is true while a pass runs; closing
 * and starting another pass wait for it, and the Cancel buttons clear it.
 */
#include "ui/reader/form1b.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "settings/catalogue_texts.h"
#include "ui/dialogs/form4a.h"
#include "ui/dialogs/form4b.h"
#include "ui/reader/reader_formats.h"

namespace {

// Posted to the window once it is on screen, so the listing starts after it appeared.
const QEvent::Type StartUpEvent = QEvent::Type(QEvent::User + 1);

// The client size the base column widths are drawn for; ResizeForm scales the columns by the outer
// width over ClientWidth.
constexpr int ClientWidth = 734;
constexpr int ClientHeight = 461;
// Outer size with the frame included; showEvent turns it into a client minimum once the frame is
// known.
const QSize MinimumOuterSize(600, 400);

struct Column {
    int width;
    Qt::Alignment alignment;
};
// Column 0 (the message number) keeps its width; the others scale with the window.
constexpr Column Columns[] = {{24, Qt::AlignLeft},   {100, Qt::AlignLeft},   {200, Qt::AlignLeft},
                              {160, Qt::AlignLeft},  {60, Qt::AlignHCenter}, {80, Qt::AlignHCenter},
                              {80, Qt::AlignHCenter}};
constexpr int ColumnCount = int(std::size(Columns));

// Draws the grid lines of a report-style list.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // After the default painting, draws each cell's bottom and right edge in light grey; save and
    // restore keep the pen away from later painting.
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

// Members are built in declaration order: state_ exists before context_ takes a reference to it,
// and the passes come after context_. Label1 and the buttons start without a parent and get one in
// CreateForm.
TForm1b::TForm1b(const SettingsStore& settings, const LanguageCatalogue& catalogue, std::function<QDateTime()> now,
                 TForm4a& information, TForm4b& confirmation)
    : List1(new QTreeWidget(this)),
      Label1(new QLabel),
      List2(new QPlainTextEdit(this)),
      Button1(new QPushButton),
      Button2(new QPushButton),
      Button3(new QPushButton),
      Button4(new QPushButton),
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
    CreateForm();
}

TForm1b::~TForm1b() = default;

void TForm1b::CreateForm() {
    using namespace Texts;
    setWindowTitle(QStringLiteral("Pendrake"));
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    setFont(font);

    List1->setColumnCount(ColumnCount);
    List1->setRootIsDecorated(false);
    List1->setUniformRowHeights(true);
    List1->setAllColumnsShowFocus(true);
    List1->setSelectionBehavior(QAbstractItemView::SelectRows);
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List1->setItemDelegate(new GridDelegate(List1));
    // The last column does not stretch, because ResizeForm sets every width itself.
    List1->header()->setStretchLastSection(false);
    List1->setStyleSheet(QStringLiteral("QTreeWidget { background: white; }"));
    // The captions follow addRow's column order; only the number column's caption is not taken
    // from the catalogue.
    const QStringList captions{
        QStringLiteral("N"),           catalogue_.text(Reader::MailBox), catalogue_.text(Reader::Subject),
        catalogue_.text(Reader::From), catalogue_.text(Reader::Size),    catalogue_.text(Reader::Date),
        catalogue_.text(Reader::Time)};
    List1->setHeaderLabels(captions);
    for (int column = 0; column < ColumnCount; ++column) {
        List1->setColumnWidth(column, Columns[column].width);
        List1->headerItem()->setTextAlignment(column, Columns[column].alignment | Qt::AlignVCenter);
    }
    // A double-click anywhere in the list counts, also below the rows, where
    // its first click has just cleared the selection.
    List1->viewport()->installEventFilter(this);

    auto* panel2 = new QWidget(this);
    panel2->setFixedHeight(36);
    Label1->setParent(panel2);
    // Label1 keeps this place; ResizeForm changes only its width.
    Label1->setGeometry(16, 8, 700, 16);

    List2->setReadOnly(true);
    // The log keeps a fixed height, so only List1, which has stretch 1 in the layout, grows with
    // the window.
    List2->setFixedHeight(136);
    List2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    List2->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; }"));

    auto* panel1 = new QWidget(this);
    panel1->setFixedHeight(42);
    for (QPushButton* button : {Button1, Button2, Button3, Button4}) button->setParent(panel1);
    Button1->setGeometry(8, 6, 120, 30);
    Button2->setGeometry(136, 6, 120, 30);
    Button3->setGeometry(264, 6, 120, 30);
    // Button4 starts where a 734-wide client puts it; ResizeForm keeps it 150 pixels from the
    // outer right edge.
    Button4->setGeometry(600, 6, 120, 30);
    Button1->setText(catalogue_.text(Reader::CheckAll));
    Button2->setText(catalogue_.text(Reader::UncheckAll));
    Button3->setText(catalogue_.text(Reader::Delete));
    Button4->setText(catalogue_.text(Buttons::Close));
    // The row buttons appear only after a listing has found rows.
    setRowButtonsVisible(false);
    // With auto-default off, Enter never presses one of the buttons.
    for (QPushButton* button : {Button1, Button2, Button3, Button4}) button->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(List1, 1);
    layout->addWidget(panel2);
    layout->addWidget(List2);
    layout->addWidget(panel1);

    setTabOrder(List1, List2);
    setTabOrder(List2, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Button4);

    resize(ClientWidth, ClientHeight);
    // Centred on the primary screen's available area, when there is a screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool TForm1b::event(QEvent* event) {
    // The start-up event is the window's own, so it is consumed here.
    if (event->type() == StartUpEvent) {
        OnStartUp();
        return true;
    }
    return QDialog::event(event);
}

bool TForm1b::eventFilter(QObject* watched, QEvent* event) {
    // Once the list has taken the click, so the selection is the one the user sees.
    if (watched == List1->viewport() && event->type() == QEvent::MouseButtonDblClick)
        QMetaObject::invokeMethod(this, &TForm1b::List1DblClick, Qt::QueuedConnection);
    // The double-click is not consumed, so the list still handles it itself.
    return QDialog::eventFilter(watched, event);
}

void TForm1b::showEvent(QShowEvent* event) {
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

void TForm1b::OnStartUp() {
    show();
    ReadEmail();
}

void TForm1b::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    ResizeForm();
}

void TForm1b::ResizeForm() {
    const int outerWidth = frameGeometry().width();
    // An outer width of 734 puts Button4 at x 584.
    Button4->move(outerWidth - 150, Button4->y());
    Label1->resize(outerWidth - 50, Label1->height());
    // An outer width of 1101 gives a scale of 1.5: the subject column goes from 200 to 300 and the
    // size column from 60 to 90. Exact halves round to even.
    const double scale = double(outerWidth) / ClientWidth;
    for (int column = 1; column < ColumnCount - 1; ++column)
        List1->setColumnWidth(column, int(roundHalfEven(Columns[column].width * scale)));
    // The time column copies the date column's scaled width.
    List1->setColumnWidth(ColumnCount - 1, List1->columnWidth(ColumnCount - 2));
}

void TForm1b::closeEvent(QCloseEvent* event) {
    // While a pass runs, the window refuses to close; the pass must end or be cancelled first.
    if (state_.reading) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TForm1b::reject() {
    // Esc and other rejects are ignored while a pass runs, just as closeEvent ignores a close.
    if (!state_.reading) QDialog::reject();
}

void TForm1b::keyPressEvent(QKeyEvent* event) {
    // Only keys that reach the window itself count; those meant for a focused control do not.
    const QWidget* focus = QApplication::focusWidget();
    // close() still goes through closeEvent, so Esc does nothing while a pass runs.
    if (event->key() == Qt::Key_Escape && (focus == nullptr || focus == this)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Takes the log lines the passes send through context_.
void TForm1b::appendLog(const QString& line) { List2->appendPlainText(line); }

void TForm1b::addRow(const ReaderRow& row) {
    auto* item = new QTreeWidgetItem(List1, QStringList{QString::number(row.number), row.mailbox, row.subject, row.from,
                                                        row.size, row.date, row.time});
    // The rows are checkable but not editable, and each row arrives unchecked.
    item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    item->setCheckState(0, Qt::Unchecked);
    for (int column = 0; column < ColumnCount; ++column)
        item->setTextAlignment(column, Columns[column].alignment | Qt::AlignVCenter);
}

// Rebuilds List1 from rows_ in the same order, so every rebuilt row is unchecked.
void TForm1b::showRows() {
    List1->clear();
    for (const ReaderRow& row : rows_) addRow(row);
}

// Index i of rows_ is item i of List1; an index past the list counts as unchecked.
bool TForm1b::rowChecked(qsizetype i) const {
    const QTreeWidgetItem* item = List1->topLevelItem(int(i));
    return item && item->checkState(0) == Qt::Checked;
}

void TForm1b::setAllChecked(bool checked) {
    for (int i = 0; i < List1->topLevelItemCount(); ++i)
        List1->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void TForm1b::setRowButtonsVisible(bool visible) {
    for (QPushButton* button : {Button1, Button2, Button3}) button->setVisible(visible);
}

void TForm1b::setRowButtonsEnabled(bool enabled) {
    for (QPushButton* button : {Button1, Button2, Button3}) button->setEnabled(enabled);
}

void TForm1b::ReadEmail() {
    using namespace Texts;
    // Clears whatever an earlier listing left and turns Close into Cancel before the pass starts.
    setRowButtonsVisible(false);
    Button4->setText(catalogue_.text(Buttons::Cancel));
    Label1->clear();
    List2->clear();
    rows_.clear();
    List1->clear();
    state_.mode = ReaderMode::Listing;
    state_.reading = true;

    // Each row is shown as soon as the pass reports it. It goes into rows_ and List1 together, so
    // the two stay parallel.
    listing_.rowListed = [this](const ReaderRow& row) {
        rows_.append(row);
        addRow(row);
    };
    const ListingTotals totals = listing_.run();

    // Mode goes back to Idle only after run returns, and that is the value passStillEnding checks.
    state_.mode = ReaderMode::Idle;
    state_.reading = false;
    Button4->setText(catalogue_.text(Buttons::Close));
    Label1->setText(listingStatus(totals, !rows_.isEmpty(), catalogue_));
    if (rows_.isEmpty()) {
        Button4->setFocus();
        return;
    }
    setRowButtonsVisible(true);
    // A fresh listing starts with every row checked.
    setAllChecked(true);
    List1->setFocus();
}

void TForm1b::List1DblClick() {
    using namespace Texts;
    // Nothing is read while a pass runs or is still winding down, or when the listing found no
    // rows.
    if (passStillEnding() || state_.reading || rows_.isEmpty()) return;
    // The log is cleared even when the click finds no selected row.
    if (!List2->document()->isEmpty()) List2->clear();
    QTreeWidgetItem* item = List1->currentItem();
    // A double-click below the rows leaves a current item that is no longer selected, and that
    // item is not read.
    if (item == nullptr || !item->isSelected()) return;
    const ReaderRow row = rows_.value(List1->indexOfTopLevelItem(item));

    // While the message is read, the row buttons stay visible but disabled, and Button4 becomes
    // Cancel.
    setRowButtonsEnabled(false);
    Button4->setText(catalogue_.text(Buttons::Cancel));
    Label1->clear();
    List2->clear();
    state_.mode = ReaderMode::Reading;
    state_.reading = true;

    const ReadingResult result = reading_.run(row);
    Label1->setText(result.caption);
    for (const QString& line : result.lines) List2->appendPlainText(line);

    setRowButtonsEnabled(true);
    Button4->setText(catalogue_.text(Buttons::Close));
    state_.mode = ReaderMode::Idle;
    state_.reading = false;
}

bool TForm1b::passStillEnding() const {
    // Cancel clears the flag at once, but the pass returns only after its
    // current step; a pass started meanwhile would run on top of it.
    return !state_.reading && state_.mode != ReaderMode::Idle;
}

void TForm1b::Button1Click() {
    if (!state_.reading && !rows_.isEmpty()) setAllChecked(true);
}

void TForm1b::Button2Click() {
    if (!state_.reading && !rows_.isEmpty()) setAllChecked(false);
}

void TForm1b::Button3Click() {
    using namespace Texts;
    // Button3 can be clicked during a pass only in the delete pass, where it reads Cancel. After
    // the user confirms, clearing the flag and dropping the connection make the pass stop after
    // its current step.
    if (state_.reading) {
        if (!confirmation_.Ask(catalogue_.text(Reader::Question2))) return;
        state_.reading = false;
        deleting_.abandonConnection();
        return;
    }
    // A cancelled pass that is still returning must finish before a new delete starts.
    if (passStillEnding() || rows_.isEmpty()) return;
    bool anyChecked = false;
    for (qsizetype i = 0; i < rows_.size(); ++i) anyChecked = anyChecked || rowChecked(i);
    if (!anyChecked) {
        information_.ShowMessage(catalogue_.text(Reader::CheckForDeleting));
        return;
    }
    if (!confirmation_.Ask(catalogue_.text(Reader::Question3))) return;

    // Button3 stays enabled as the only way to cancel the delete, and Button4 is disabled so it
    // cannot cancel it.
    for (QPushButton* button : {Button1, Button2, Button4}) button->setEnabled(false);
    Button3->setText(catalogue_.text(Buttons::Cancel));
    List2->clear();
    state_.mode = ReaderMode::Deleting;
    state_.reading = true;

    const DeleteOutcome outcome = deleting_.run(rows_, [this](qsizetype i) { return rowChecked(i); });
    // Only rows whose messages the servers removed leave the list; the others
    // stay, unchecked, and every row keeps the number its server now gives it.
    rows_ = rowsAfterDeleting(rows_, outcome.removed);
    showRows();

    state_.mode = ReaderMode::Idle;
    state_.reading = false;
    for (QPushButton* button : {Button1, Button2, Button4}) button->setEnabled(true);
    Button3->setText(catalogue_.text(Reader::Delete));
    // The row buttons hide once no rows are left.
    setRowButtonsVisible(!rows_.isEmpty());
    // The count covers only sessions whose QUIT was accepted; zero shows no message.
    if (outcome.deletedCount > 0)
        information_.ShowMessage(QString::number(outcome.deletedCount) + u' ' + catalogue_.text(Reader::Result));
    Button4->setFocus();
}

void TForm1b::Button4Click() {
    // Closes when idle; while a pass runs, Button4 reads Cancel.
    if (!state_.reading) {
        close();
        return;
    }
    if (!confirmation_.Ask(catalogue_.text(Texts::Reader::Question1))) return;
    // Clearing the flag makes the pass return after its current step; only a listing also has its
    // connection abandoned at once.
    state_.reading = false;
    if (state_.mode == ReaderMode::Listing) listing_.abandonConnection();
}
