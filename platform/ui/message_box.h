// Message boxes with the Windows styles and answers, owned by the main frame;
// tests install a handler that answers without a modal loop.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace zolva::ui {

// Button sets (the low four bits of the style).
inline constexpr unsigned MB_OK = 0x0000;
inline constexpr unsigned MB_OKCANCEL = 0x0001;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x0002;
inline constexpr unsigned MB_YESNOCANCEL = 0x0003;
inline constexpr unsigned MB_YESNO = 0x0004;
inline constexpr unsigned MB_RETRYCANCEL = 0x0005;
inline constexpr unsigned MB_TYPEMASK = 0x000F;
// Icons.
inline constexpr unsigned MB_ICONHAND = 0x0010;
inline constexpr unsigned MB_ICONSTOP = MB_ICONHAND;
inline constexpr unsigned MB_ICONERROR = MB_ICONHAND;
inline constexpr unsigned MB_ICONQUESTION = 0x0020;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x0030;
inline constexpr unsigned MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr unsigned MB_ICONASTERISK = 0x0040;
inline constexpr unsigned MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr unsigned MB_ICONMASK = 0x00F0;
// Default button: the first unless one of these says otherwise.
inline constexpr unsigned MB_DEFBUTTON1 = 0x0000;
inline constexpr unsigned MB_DEFBUTTON2 = 0x0100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x0200;
inline constexpr unsigned MB_DEFMASK = 0x0F00;
// Modality: every box here is application-modal; the flags are accepted and kept.
inline constexpr unsigned MB_APPLMODAL = 0x0000;
inline constexpr unsigned MB_SYSTEMMODAL = 0x1000;
inline constexpr unsigned MB_TASKMODAL = 0x2000;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// What a box was asked to show; the caption is as passed (empty for the default).
struct MessageBoxRequest {
    QString text;
    QString caption;
    unsigned style = MB_OK;
};

using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

// The window that owns every box (the main frame); none leaves boxes unowned.
// The owner is watched: when it is destroyed, boxes are unowned again.
void setMessageBoxOwner(QWidget* owner);
QWidget* messageBoxOwner();

// The one title every box shows (the workbench's name); empty: the
// application's display name. A box's own caption becomes its first line.
void setMessageBoxTitle(const QString& title);
QString messageBoxTitle();

// Replaces the modal box by a handler (tests); an empty handler restores the
// real box. Answers the handler that was set before.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

// Shows the box and answers the button pressed (IDOK ...). An empty caption
// shows the application's name. Closing the box without a button answers
// IDCANCEL when the box has a Cancel button, IDNO for MB_YESNO, else IDOK,
// as Windows does. A handler's answer is passed back as it is.
int messageBox(const QString& text, unsigned style = MB_OK, const QString& caption = {});
// The same with the text of a string-table id.
int messageBoxById(int stringId, unsigned style = MB_OK, const QString& caption = {});

}  // namespace zolva::ui
