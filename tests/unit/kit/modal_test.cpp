#include "kit/modal.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

#include "qt_app.h"

namespace {

class ModalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureQtApp();
        owner_ = new QWidget;
        owner_->show();
    }
    void TearDown() override {
        delete owner_.data();
        ServeEventsUntil([] { return true; });
    }

    // Runs `during` from the event loop once the modal below is showing.
    static void WhileShown(std::function<void()> during) {
        QTimer::singleShot(0, qApp, std::move(during));
    }

    QPointer<QWidget> owner_;
    std::vector<std::string> log_;
};

TEST_F(ModalTest, AnExitWhileAModalRunsClosesItAndRunsOnceItsLoopHasReturned) {
    // As the main window does: the exit deletes the window that owns the box.
    WhileShown([&] {
        kit::CloseModalsThen(owner_, [&] {
            log_.push_back("exit");
            delete owner_.data();
        });
        log_.push_back("asked");
    });
    bool collected = false;
    const int result = kit::RunModal(
        new QMessageBox(QMessageBox::Warning, "Quorvel error", "text", QMessageBox::Ok, owner_),
        [&] { collected = true; });
    log_.push_back("returned");

    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(collected) << "the owner still exists when the caller goes on";
    EXPECT_FALSE(kit::ModalRunning());
    ASSERT_TRUE(ServeEventsUntil([&] { return owner_.isNull(); }));
    EXPECT_EQ(log_, (std::vector<std::string>{"asked", "returned", "exit"}));
}

TEST_F(ModalTest, NestedModalsAllCloseAndModalsAskedForMeanwhileAreNotShown) {
    int innerResult = -1;
    int refused = -1;
    WhileShown([&] {
        WhileShown([&] { kit::CloseModalsThen(owner_, [&] { log_.push_back("exit"); }); });
        innerResult = kit::RunModal(new QDialog(owner_));
        log_.push_back("inner returned");
        // The caller of a closed box may try another one; it is answered at once.
        refused = kit::RunModal(new QDialog(owner_), [&] { log_.push_back("refused shown"); });
    });
    const int outerResult = kit::RunModal(new QDialog(owner_));
    log_.push_back("outer returned");

    EXPECT_EQ(innerResult, QDialog::Rejected);
    EXPECT_EQ(outerResult, QDialog::Rejected);
    EXPECT_EQ(refused, QDialog::Rejected);
    ASSERT_TRUE(ServeEventsUntil([&] { return log_.size() == 3; }));
    EXPECT_EQ(log_, (std::vector<std::string>{"inner returned", "outer returned", "exit"}));
}

TEST_F(ModalTest, WithoutAModalTheExitRunsAtOnceAndIsDroppedWhenItsContextIsGone) {
    kit::CloseModalsThen(owner_, [&] { log_.push_back("now"); });
    EXPECT_EQ(log_, (std::vector<std::string>{"now"}));

    auto* context = new QObject;
    WhileShown([&] {
        kit::CloseModalsThen(context, [&] { log_.push_back("dropped"); });
        delete context;
    });
    kit::RunModal(new QDialog(owner_));
    ServeEventsUntil([] { return true; });
    QCoreApplication::processEvents();
    EXPECT_EQ(log_, (std::vector<std::string>{"now"}));
}

TEST_F(ModalTest, ABoxWhoseOwnerIsBehindAModalWindowIsOwnedByTheWindowInFront) {
    // A modal window without a loop of its own, as the file progress window is.
    auto* front = new QWidget(owner_, Qt::Window);
    front->setWindowModality(Qt::ApplicationModal);
    front->show();
    QWidget* parentWhileShown = nullptr;
    auto* box = new QDialog(owner_);
    WhileShown([&] {
        parentWhileShown = box->parentWidget();
        // Closing the window in front ends the boxes it owns.
        kit::CloseModalsOf(front);
    });
    EXPECT_EQ(kit::RunModal(box), QDialog::Rejected);
    EXPECT_EQ(parentWhileShown, front);
}

}  // namespace
