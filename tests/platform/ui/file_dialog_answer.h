// Answers the file dialogs a step opens as a user does: types the next path of a list into the
// name field and presses the dialog's Save or Open button; an empty entry, or a dialog after
// the last entry, is cancelled. A dialog that stays open after presses for ten seconds is
// cancelled too, so that a test fails rather than waits.
#pragma once

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <vector>

class FileDialogAnswers {
public:
    explicit FileDialogAnswers(QStringList answers) : answers_(std::move(answers))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start(20);
    }

    struct Seen {
        bool saves = false;  // a dialog that takes a name that need not exist
        QString title;
        QString proposed;  // the file it proposed
    };
    const std::vector<Seen>& seen() const { return seen_; }

private:
    void answer()
    {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        if (dialog != current_) {
            current_ = dialog;
            presses_ = 0;
            seen_.push_back({dialog->acceptMode() == QFileDialog::AcceptSave, dialog->windowTitle(),
                             dialog->selectedFiles().value(0)});
            const QString path = answers_.isEmpty() ? QString() : answers_.takeFirst();
            if (path.isEmpty()) {
                dialog->reject();
                return;
            }
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (name == nullptr) {
                dialog->reject();
                return;
            }
            // The whole path at once, as pasted: typed key by key, the dialog follows each folder
            // of it as it completes and can end with a name cut from its folders.
            name->setText(path);
        }
        // Pressed again while the dialog stays (a completion list took the first press): the
        // list goes first, and a dialog that stays for ten seconds is given up.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        if (++presses_ > 500) {
            dialog->reject();
            return;
        }
        if (auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
            QPushButton* button = box->button(QDialogButtonBox::Save);
            if (button == nullptr)
                button = box->button(QDialogButtonBox::Open);
            if (button != nullptr && button->isEnabled()) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            QTest::keyClick(name, Qt::Key_Return);
    }

    QStringList answers_;
    QTimer timer_;
    QPointer<QFileDialog> current_;
    int presses_ = 0;
    std::vector<Seen> seen_;
};
