/*
 * A window with a status line above a read-only, fixed-width log and a Close button. appendLine
 * and setStatus copy their text and queue the change onto the window's own thread, so worker
 * threads can call them. The close box, the Close button and Escape all end in closeEvent, which
 * runs the dismiss callback instead of closing once one is set. Two helpers go with it: one posts
 * kKeyShowWorkbench to the setup window, and one finds the folder a program was started from.
 */
#include "StatwalkWindow.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <filesystem>

#include "common/ModuleState.h"
#include "platform/Window.h"
#include "platform/ScreenFit.h"

namespace talvor::statwalk {

StatwalkWindow::StatwalkWindow(const std::string& caption)
    : m_status(new QLabel(this)), m_log(new QPlainTextEdit(this)), m_close(new QPushButton("Close", this))
{
    setWindowTitle(QString::fromStdString(caption));
    m_log->setReadOnly(true);
    m_log->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_status->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_log, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    connect(m_close, &QPushButton::clicked, this, [this] { close(); });
    resize(720, 420);
    // In the middle of the screen, whole on it.
    platform::centreOnScreen(*this);
}

void StatwalkWindow::appendLine(const std::string& line)
{
    const QString text = QString::fromStdString(line);
    // The QString is captured by value, so the queued lambda keeps its own copy after the caller's
    // string is gone. The log widget is only touched on the window's thread.
    QMetaObject::invokeMethod(this, [this, text] { m_log->appendPlainText(text); }, Qt::QueuedConnection);
}

void StatwalkWindow::setStatus(const std::string& text)
{
    const QString t = QString::fromStdString(text);
    QMetaObject::invokeMethod(this, [this, t] { m_status->setText(t); }, Qt::QueuedConnection);
}

std::string StatwalkWindow::logText() const
{
    return m_log->toPlainText().toStdString();
}

void StatwalkWindow::closeEvent(QCloseEvent* event)
{
    if (m_onDismiss) {
        // The window stays open, and the callback decides what happens next, such as hiding it and
        // quitting.
        event->ignore();
        m_onDismiss();
        return;
    }
    QWidget::closeEvent(event);
}

void StatwalkWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Goes through close() so that Escape also reaches closeEvent and the dismiss callback.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool showWorkbenchAgain()
{
    const platform::WindowHandle workbench = platform::findWindowByCaption(kCaptionSetup);
    // When no window has the caption, nothing is posted and the result is false.
    return workbench != 0 && platform::postMessage(workbench, platform::WM_KEYDOWN, kKeyShowWorkbench, 0);
}

std::string programFolderOf(const char* argv0)
{
    // Not resolved through links: a link in a program folder starts the
    // program for that folder.
    const std::filesystem::path started(argv0 ? argv0 : "");
    // "/opt/t/statwalk1" gives "/opt/t", while "statwalk1" has no parent and gives ".".
    const std::filesystem::path folder = started.has_parent_path() ? started.parent_path() : ".";
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
    // If absolute() fails, the folder as given is used. lexically_normal turns "/home/u/." into
    // "/home/u/".
    std::string text = (ec ? folder : absolute).lexically_normal().string();
    // Strips trailing slashes, so "/home/u/" becomes "/home/u", but keeps a lone "/".
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

}  // namespace talvor::statwalk
