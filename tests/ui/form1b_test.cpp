/*
 * Drives the reader window TForm1b over a temporary data folder with a fixed clock. The tests
 * check its starting captions and geometry, how its columns and controls follow the outer width,
 * and what a listing with no mailboxes shows. The fixture declares settings, catalogue and both
 * dialogs before the window because members are built in declaration order and the window is
 * handed them at construction.
 */
#include "ui/reader/form1b.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "support/temp_data_dir.h"
#include "window_driver.h"

namespace {

using namespace WindowDriver;

// Collects the widths in column order, so a whole row of widths compares in one EXPECT_EQ.
QList<int> columnWidths(const QTreeWidget* list) {
    QList<int> widths;
    for (int column = 0; column < list->columnCount(); ++column) widths << list->columnWidth(column);
    return widths;
}

class ReaderWindowTest : public ::testing::Test {
protected:
    TempDataDir dir;
    SettingsStore settings{dir.path(), dir.path()};
    LanguageCatalogue catalogue;
    TForm4a information{catalogue};
    TForm4b confirmation{catalogue};
    // The clock always returns 9:00 on one fixed day, so anything the window derives from the
    // current time is the same on every run.
    TForm1b reader{settings, catalogue, [] { return QDateTime(QDate(2026, 3, 14), QTime(9, 0)); }, information,
                   confirmation};
};

TEST_F(ReaderWindowTest, StartsWithItsControlsColumnsAndCaptions) {
    EXPECT_EQ(reader.windowTitle(), "Pendrake");
    EXPECT_EQ(reader.size(), QSize(734, 461));
    EXPECT_TRUE(reader.windowFlags() & Qt::WindowStaysOnTopHint);
    const QTreeWidgetItem* header = reader.List1->headerItem();
    QStringList captions;
    for (int column = 0; column < header->columnCount(); ++column) captions << header->text(column);
    EXPECT_EQ(captions, QStringList({"N", "MailBox", "Subject", "From", "Size", "Date", "Time"}));
    EXPECT_EQ(header->textAlignment(4) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(reader.Button1->text(), "Check all");
    EXPECT_EQ(reader.Button2->text(), "Uncheck all");
    EXPECT_EQ(reader.Button3->text(), "Delete checked");
    EXPECT_EQ(reader.Button4->text(), "Close");
    EXPECT_EQ(reader.Button1->geometry(), QRect(8, 6, 120, 30));
    EXPECT_EQ(reader.Label1->geometry().topLeft(), QPoint(16, 8));
    EXPECT_TRUE(reader.List2->isReadOnly());
    EXPECT_EQ(reader.List2->height(), 136);
}

TEST_F(ReaderWindowTest, LayoutFollowsTheOuterWidth) {
    reader.show();
    const QSize frame = reader.frameGeometry().size() - reader.size();
    // Subtracting the frame makes the outer width exactly 1101, which is 1.5 × 734. Each expected
    // column width is the 734-wide one times 1.5, e.g. 100 → 150 and 200 → 300.
    reader.resize(1101 - frame.width(), 600);  // an outer width of 1.5 times the first one
    // Lets the resize reach the layout before positions and widths are read.
    QApplication::processEvents();
    EXPECT_EQ(reader.Button4->x(), 1101 - 150);
    EXPECT_EQ(reader.Label1->width(), 1101 - 50);
    EXPECT_EQ(columnWidths(reader.List1), QList<int>({24, 150, 300, 240, 90, 120, 120}));
    // Shrinking back checks that the widths return to the first set and do not stay at the wide
    // ones.
    reader.resize(734 - frame.width(), 461);
    QApplication::processEvents();
    EXPECT_EQ(columnWidths(reader.List1), QList<int>({24, 100, 200, 160, 60, 80, 80}));
}

TEST_F(ReaderWindowTest, ListingWithoutMailboxesSaysNoNewMessagesAndCloses) {
    reader.show();
    QApplication::processEvents();  // the start message runs the listing
    EXPECT_EQ(reader.Label1->text(), "No new messages");
    EXPECT_FALSE(reader.Button1->isVisible());
    EXPECT_FALSE(reader.Button3->isVisible());
    EXPECT_TRUE(reader.Button4->isVisible());
    EXPECT_EQ(reader.state().mode, ReaderMode::Idle);
    {
        ModalAnswers answers({});
        reader.Button3Click();  // nothing to delete, nothing asked
    }
    // Goes through the driver's click rather than calling a slot, so the button's own connection
    // is exercised.
    click(reader.Button4);
    EXPECT_FALSE(reader.isVisible());
}

}  // namespace
