// The WYD editor's tab expansion (lines as the pane shows them) and its
// printing: the print title of a frame and the printer set-up command.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The line with every tab replaced by blanks up to the next multiple of the
// tab size (at least one blank); empty when the line is empty or the tab
// size is 0 (or below).
QString ExpandTabs(const QString& line, int tabSize);
// The Windows shape: the destination becomes the expanded line.
void ExpandTabs(QString& destination, const QString& line, int tabSize);
bool LineHasTab(const QString& line);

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
