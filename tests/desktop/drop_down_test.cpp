// The drop-down lists of the skinned windows open at their field under a real
// window manager, every time, and a pick there takes. Positions come from the
// X server, not from what Qt believes, and the clicks are real pointer clicks.
#include "desktop/desktop_driver.h"
#include "support/temp_data_dir.h"
#include "ui/mailboxes/mailbox_editor.h"
#include "ui/options/options_window.h"

#include <QAbstractItemView>

namespace {

using namespace DesktopDriver;

// Opens the window a few times; each time clicks its list open, expects it at
// the field and picks the entry `pick` there. `chosen` says whether the pick took.
void pickFromList(SkinnedWindow& window, QComboBox* list, int pick, const std::function<bool()>& chosen) {
    constexpr int Openings = 6;
    for (int opening = 1; opening <= Openings; ++opening) {
        SCOPED_TRACE(opening);
        list->setCurrentIndex(0);
        window.show();
        // Opened as soon as the window is on screen, as a quick hand does.
        ASSERT_TRUE(waitFor([&] {
            return window.windowHandle() && window.windowHandle()->isExposed() && X11Desktop::viewable(xWindow(&window));
        }));
        const QPoint field = X11Desktop::screenPosition(xWindow(&window)) + list->mapTo(&window, QPoint(0, 0));
        clickOnScreen(field + QPoint(list->width() - 8, list->height() / 2));  // on its arrow
        QWidget* popup = list->view()->window();
        ASSERT_TRUE(waitFor([&] { return popup->isVisible(); }))
            << "clicked at " << field.x() << "," << field.y() << "; the window is at "
            << X11Desktop::screenPosition(xWindow(&window)).x() << "," << X11Desktop::screenPosition(xWindow(&window)).y();
        waitFor([] { return false; }, 300);
        const QRect shown(X11Desktop::screenPosition(xWindow(popup)), popup->size());
        EXPECT_TRUE(shown.intersects(QRect(field, list->size()).adjusted(-4, -4, 4, 4)))
            << "list at " << shown.x() << "," << shown.y() << ", field at " << field.x() << "," << field.y();
        const QModelIndex entry = list->model()->index(pick, 0);
        const QPoint inPopup = list->view()->viewport()->mapTo(popup, list->view()->visualRect(entry).center());
        clickOnScreen(shown.topLeft() + inPopup);
        EXPECT_TRUE(waitFor([&] { return !popup->isVisible(); }));
        EXPECT_TRUE(chosen());
        window.hide();
    }
}

TEST(DropDownTest, ListsOpenAtTheirFieldAndAPickTakes) {
    TempDataDir dir;
    dir.write("MailBox.ini", "[Home]\nPopServer=pop.home.example\n[Work]\nPopServer=pop.work.example\n");
    SettingsStore settings(dir.path(), dir.path());
    LanguageCatalogue catalogue;
    InformationDialog information(catalogue);
    ConfirmationDialog confirmation(catalogue);

    OptionsWindow options(settings, catalogue, information);
    pickFromList(options, options.languageBox, 4, [&] { return options.languageBox->currentText() == "German"; });

    MailboxEditor editor(settings, catalogue, information, confirmation);
    pickFromList(editor, editor.nameBox, 1, [&] { return editor.serverField->text() == "pop.work.example"; });
}

}  // namespace
