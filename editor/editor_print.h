// The WYD editor's printing: the print title of a frame and the printer set-up command. Its
// tab expansion is the text files' (shell/text_file.h), which print the same way.
#pragma once

#include "shell/text_file.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace zolva::editor {

// The title a frame prints under: the file name with its extension of the
// window title, without directories; "UNTITLED.ZEX" for an empty title.
QString EditorPrintTitle(const QString& windowTitle);

// Prints the lines under the frame's title (PrintStringArray), with the
// frame disabled meanwhile; the keyboard goes back to the frame afterwards.
// Answers where a completed printout went (empty when nothing was printed).
QString PrintEditorLines(QWidget* frame, const QString& windowTitle, const QStringList& lines);

// The printer port set-up command: the engine's printer set-up, then the
// keyboard goes back to the frame.
void SetupEditorPrinterPort(QWidget* frame);

}  // namespace zolva::editor
