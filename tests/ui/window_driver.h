#pragma once

// Drives real windows the way a user does: the pointer at a point of a
// window, clicks on labels and picture buttons, and answers to the modal
// dialogs that a handler opens.
#include "settings/settings_store.h"
#include "support/temp_data_dir.h"
#include "ui/dialogs/information_dialog.h"
#include "ui/dialogs/confirmation_dialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace WindowDriver {

// What every window of the program is made with: a fresh data folder with its
// settings, the English catalogue and the two shared dialogs.
struct WindowSurroundings {
    TempDataDir dir;
    SettingsStore settings{dir.path(), dir.path()};
    LanguageCatalogue catalogue;
    InformationDialog information{catalogue};
    ConfirmationDialog confirmation{catalogue};
};

// One pointer event at `point` of `window`, delivered to the control there as the platform would.
inline void pointer(QWidget& window, QEvent::Type type, const QPoint& point, Qt::MouseButton button = Qt::NoButton) {
    QWidget* target = window.childAt(point);
    if (!target) target = &window;
    const QPoint local = target->mapFrom(&window, point);
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress || (type == QEvent::MouseMove && button)
                                      ? Qt::MouseButtons(button)
                                      : Qt::NoButton;
    QMouseEvent event(type, local, target->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : button,
                      held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

inline void moveTo(QWidget& window, const QPoint& point) { pointer(window, QEvent::MouseMove, point); }

inline void clickAt(QWidget& window, const QPoint& point) {
    pointer(window, QEvent::MouseButtonPress, point, Qt::LeftButton);
    pointer(window, QEvent::MouseButtonRelease, point, Qt::LeftButton);
}

// A click in the middle of a control.
inline void click(QWidget* control) { clickAt(*control->window(), control->mapTo(control->window(), control->rect().center())); }

inline void pressKey(QWidget* target, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// What an answer does with the modal window in front.
using Answer = std::function<void(QWidget*)>;

inline const Answer Yes = [](QWidget* window) { click(qobject_cast<ConfirmationDialog*>(window)->yesButton.caption); };
inline const Answer No = [](QWidget* window) { click(qobject_cast<ConfirmationDialog*>(window)->noButton.caption); };
inline const Answer Escape = [](QWidget* window) { pressKey(window, Qt::Key_Escape); };
inline const Answer Ok = [](QWidget* window) {
    if (auto* information = qobject_cast<InformationDialog*>(window)) return click(information->okButton.caption);
    if (auto* box = qobject_cast<QMessageBox*>(window)) return box->defaultButton() ? box->defaultButton()->click() : box->accept();
    ADD_FAILURE() << "no OK for " << window->metaObject()->className();
};

// Answers the modal windows in order and records what each showed (the
// message of the Information and Confirmation dialogs and of message boxes).
// A modal window beyond the given answers fails the test and is closed.
class ModalAnswers : public QObject {
public:
    explicit ModalAnswers(std::vector<Answer> answers) : answers_(std::move(answers)) {
        connect(&timer_, &QTimer::timeout, this, &ModalAnswers::answerFront);
        timer_.start(5);
    }
    ~ModalAnswers() override { EXPECT_EQ(next_, answers_.size()) << "modal windows expected but not shown"; }

    QStringList shown;

private:
    void answerFront() {
        QWidget* window = QApplication::activeModalWidget();
        if (!window || !window->isVisible()) return;
        if (auto* information = qobject_cast<InformationDialog*>(window)) shown << information->messageLabel->text();
        else if (auto* confirmation = qobject_cast<ConfirmationDialog*>(window)) shown << confirmation->questionLabel->text();
        else if (auto* box = qobject_cast<QMessageBox*>(window)) shown << box->text();
        else shown << window->windowTitle();
        if (next_ == answers_.size()) {
            ADD_FAILURE() << "unexpected modal window: " << shown.last().toStdString();
            if (auto* dialog = qobject_cast<QDialog*>(window)) dialog->reject();
            return;
        }
        answers_[next_++](window);
    }

    std::vector<Answer> answers_;
    size_t next_ = 0;
    QTimer timer_;
};

}  // namespace WindowDriver
