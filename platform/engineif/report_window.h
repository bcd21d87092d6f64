// The report window: shows, read-only, a report file that the engine's viewer
// wrote, in place of the engine's own on-screen viewer.
#pragma once

#include <QString>
#include <QWidget>

class QPlainTextEdit;

namespace zolva::engineif {

// A plain widget, to be hosted in a QMdiSubWindow or shown on its own. The
// file is read once, as the engine wrote it (OEM text, a form feed before each
// new page); pages are shown one after the other, separated by a line of
// dashes. Its window title is "Report - " and the file name.
class ReportWindow : public QWidget {
    Q_OBJECT

public:
    explicit ReportWindow(QWidget* parent = nullptr);
    ~ReportWindow() override;

    // Reads and shows the file. False when it cannot be read (or is larger
    // than kMaxReportBytes); the window then shows why and error() holds it.
    // With removeAfterRead the file is removed once it has been read whole
    // (the viewer's report files are shown once).
    bool openFile(const QString& path, bool removeAfterRead = false);

    const QString& path() const { return path_; }
    const QString& error() const { return error_; }
    // The text shown.
    QString text() const;
    // The read-only view, for key handling and tests. It takes the keys of a
    // viewer: PgUp and PgDn page, Home and End go to a line's start and end,
    // Ctrl+Home and Ctrl+End to the report's top and bottom, the arrow keys
    // scroll by a line and a column.
    QPlainTextEdit* view() const { return view_; }

    // Wide enough for the longest line, tall enough for 40 lines.
    QSize sizeHint() const override;

    // True when path names a report file of our engine's viewer: a regular
    // file (not a link) named "report-" and six characters directly in the
    // private per-user directory. The engine names its report files in its
    // answers; only such a file is opened for it.
    static bool isEngineReportFile(const QString& path);

    static constexpr qint64 kMaxReportBytes = 64 * 1024 * 1024;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layOutLongestLine();

    QPlainTextEdit* view_;
    int longestLine_ = 0;  // the block number of the longest line
    QString path_;
    QString error_;
};

}  // namespace zolva::engineif
