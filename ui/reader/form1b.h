#pragma once

#include <QDialog>
#include <QList>
#include <functional>

#include "settings/language_catalogue.h"
#include "settings/settings_store.h"
#include "ui/reader/deleting_pass.h"
#include "ui/reader/listing_pass.h"
#include "ui/reader/reading_pass.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TForm4a;
class TForm4b;

// The reader window: every message waiting on every mailbox, one checkable
// row each, above a time-stamped session log. Once on screen it runs the
// listing pass; a double-click on a row reads that message, the buttons check,
// uncheck and delete rows, and "Close" turns into "Cancel" while a pass runs.
// The window only runs the passes and shows what they report.
//
// Opened from the tray under the busy flag, modal and without owner:
//     TForm1b reader(settings, catalogue, [&] { return clock.now(); }, information, confirmation);
//     reader.exec();
// `now` gives the local time for the log's time stamps and the only-new rule;
// the two dialogs are the program's shared Information and Confirmation
// dialogs. All references must outlive the window.
class TForm1b : public QDialog {
    Q_OBJECT
public:
    TForm1b(const SettingsStore& settings, const LanguageCatalogue& catalogue, std::function<QDateTime()> now,
            TForm4a& information, TForm4b& confirmation);
    ~TForm1b() override;

    // The listing pass, run once after the window first appears.
    void ReadEmail();
    // Reads the message of the selected row.
    void List1DblClick();
    void Button1Click();  // check all
    void Button2Click();  // uncheck all
    void Button3Click();  // delete checked, or cancel the delete pass
    void Button4Click();  // close, or cancel the listing or reading pass

    const ReaderState& state() const { return state_; }
    // The rows as listed, parallel to List1's items (their Message-IDs included).
    const QList<ReaderRow>& rows() const { return rows_; }

    QTreeWidget* const List1;
    QLabel* const Label1;
    QPlainTextEdit* const List2;
    QPushButton* const Button1;
    QPushButton* const Button2;
    QPushButton* const Button3;
    QPushButton* const Button4;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void CreateForm();
    void ResizeForm();
    void OnStartUp();
    void appendLog(const QString& line);
    void addRow(const ReaderRow& row);
    void showRows();
    bool rowChecked(qsizetype i) const;
    void setAllChecked(bool checked);
    void setRowButtonsVisible(bool visible);
    void setRowButtonsEnabled(bool enabled);
    bool passStillEnding() const;

    const LanguageCatalogue& catalogue_;
    TForm4a& information_;
    TForm4b& confirmation_;
    ReaderState state_;
    ReaderContext context_;
    ListingPass listing_;
    ReadingPass reading_;
    DeletingPass deleting_;
    QList<ReaderRow> rows_;
    bool startPosted_ = false;
};
