#pragma once

// Answers the modal dialogs a call is about to open, from a timer that runs inside their loops.

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <memory>

namespace core_test {

// Answers the next file dialog with `name` (yes to replacing a file), or cancels it when the name
// is empty. Start it just before the call that opens the dialog.
inline void answerFileDialog(const QString& name)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [name, tries, timer] {
        QWidget* modal = QApplication::activeModalWidget();
        bool done = ++*tries > 250;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            box->done(QMessageBox::Yes);
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            if (name.isEmpty()) {
                dialog->reject();
            } else {
                // The name box itself: a focused box ignores selectFile.
                if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    edit->setText(name);
                else
                    dialog->selectFile(name);
                QMetaObject::invokeMethod(dialog, "accept");
            }
            // One dialog per call: a timer left running would answer the next call's dialog.
            done = true;
        } else if (*tries > 1 && !modal) {
            done = true;
        }
        if (done) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

} // namespace core_test
