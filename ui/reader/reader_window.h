#pragma once

#include <QDialog>
#include <QList>
#include <functional>

#include "settings/language_catalogue.h"
#include "settings/settings_store.h"
#include "reader/deleting_pass.h"
#include "reader/listing_pass.h"
#include "reader/reading_pass.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class InformationDialog;
class ConfirmationDialog;

// The reader window: every message waiting on every mailbox, one checkable
// row each, above a time-stamped session log. Once on screen it runs the
// listing pass; a double-click on a row (or Enter) reads that message, the buttons check,
// uncheck and delete rows, and "Close" turns into "Cancel" while a pass runs.
// The window only runs the passes and shows what they report.
//
// Opened from the tray under the busy flag, modal and without owner:
//     ReaderWindow reader(settings, catalogue, [&] { return clock.now(); }, information, confirmation);
//     reader.exec();
// `now` gives the local time for the log's time stamps and the only-new rule;
// the two dialogs are the program's shared Information and Confirmation
// dialogs. All references must outlive the window.
class ReaderWindow : public QDialog {
    Q_OBJECT
public:
    ReaderWindow(SettingsStore& settings, const LanguageCatalogue& catalogue, std::function<QDateTime()> now,
                 InformationDialog& information, ConfirmationDialog& confirmation);
    ~ReaderWindow() override;

    // The listing pass, run once after the window first appears.
    void listMessages();
    // Reads the message of the selected row.
    void readSelectedMessage();
    void checkAll();  // check all
    void uncheckAll();  // uncheck all
    void deleteChecked();  // delete checked, or cancel the delete pass
    void closeOrCancel();  // close, or cancel the listing or reading pass

    const ReaderState& state() const { return state_; }
    // The rows as listed, parallel to messageList's items (their Message-IDs included).
    const QList<ReaderRow>& rows() const { return rows_; }

    QTreeWidget* const messageList;
    QLabel* const statusLine;
    QPlainTextEdit* const sessionLog;
    QPushButton* const checkAllButton;
    QPushButton* const uncheckAllButton;
    QPushButton* const deleteButton;
    QPushButton* const closeButton;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void reject() override;

private:
    void createControls();
    void fitToWidth();
    void startListing();
    void appendLog(const QString& line);
    void addRow(const ReaderRow& row);
    void showRows();
    bool rowChecked(qsizetype i) const;
    void setAllChecked(bool checked);
    void setRowButtonsVisible(bool visible);
    void setRowButtonsEnabled(bool enabled);
    bool passStillEnding() const;

    const LanguageCatalogue& catalogue_;
    InformationDialog& information_;
    ConfirmationDialog& confirmation_;
    ReaderState state_;
    ReaderContext context_;
    ListingPass listing_;
    ReadingPass reading_;
    DeletingPass deleting_;
    QList<ReaderRow> rows_;
    bool startPosted_ = false;
    int minimumWidths_[7] = {};  // per column: its caption and the widest value it shows
};
