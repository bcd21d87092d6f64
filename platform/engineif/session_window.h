// The engine's session window, in place of the engine's own window: the lines
// the engine wrote this session and a line to type engine commands.
#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

namespace zolva::engineif {

class EngineProcess;

// A window of its own (not an MDI child: it is the engine's, not the
// workbench's), owned by the registered shell window when there is one. It
// shows the session of the engine object (EngineProcess::sessionLines) and
// follows it; a line typed and entered goes to the engine as CZOLVA's
// KEYBOARDCOMMAND. Escape hides the window.
class SessionWindow : public QWidget {
    Q_OBJECT

public:
    explicit SessionWindow(QWidget* parent = nullptr);
    ~SessionWindow() override;

    // The one session window, made on first use; shown, raised and active
    // (CZOLVA::SHOWTHEZOLVAWINDOW).
    static SessionWindow* showSession();
    // The one session window, or null while none was made.
    static SessionWindow* instance();

    QPlainTextEdit* log() const { return log_; }
    QLineEdit* commandLine() const { return command_; }
    // The lines shown.
    QStringList lines() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void follow(EngineProcess* engine);
    void append(const QString& line);
    void sendCommand();

    QPlainTextEdit* log_;
    QLineEdit* command_;
    QPointer<EngineProcess> engine_;
};

}  // namespace zolva::engineif
