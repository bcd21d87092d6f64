// The painter's text panes: the in-place heading pane with pending content, the procedure and
// style sheet panes with pending text, and the procedure pane that wraps long lines.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "editor/edit_pane.h"
#include "request/heading_editor.h"

namespace zolva::painter {

// A heading editor whose content may be set aside until the pane is next painted.
class CHeadingTextPane : public request::CHeadingEditor {
    Q_OBJECT
public:
    CHeadingTextPane(QWidget* parent, const QRect& rect, std::uint32_t style, request::CHeadingEditorClient* client,
                     std::int16_t extra);
    ~CHeadingTextPane() override;
    // Loads the text at once. Text is shown as it is: the OEM form belongs to the files only.
    void SetPaneText(const QString& text);
    // The content to load at the next painting; no text cancels what was pending.
    void SetPendingContent(const std::optional<QString>& text, const request::CHeadingElementList* elements);
    bool HasPending() const { return pendingText_.has_value(); }
    // Loads what is pending now (painting, keyboard input and the cursor call it).
    void FlushPending();

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    std::optional<QString> pendingText_;
    std::unique_ptr<request::CHeadingElementList> pendingElements_;
};

// The painter's procedure and style sheet panes: an edit pane without a left margin whose text
// may be set aside until it is next painted.
class CPainterTextPane : public editor::TWpEditPane {
    Q_OBJECT
public:
    CPainterTextPane(QWidget* parent, const QRect& rect, std::uint32_t style = 0);
    // Replaces the text at once, as it is (converted only when written to a file).
    void SetPaneText(const QString& text);
    // An empty text marks the pane stale; none cancels a pending load.
    void SetPendingText(const std::optional<QString>& text);
    bool HasPending() const { return pending_.has_value(); }
    virtual void FlushPendingText();

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    // Loads the pending text; the derived pane reformats it.
    virtual void LoadPending(const QString& text);
    std::optional<QString> pending_;
};

// The procedure pane: Times New Roman 8, its pending text fetched anew when it is loaded, long
// lines wrapped at 80 characters with 2-blank continuations while reformatting is on, F1 help on
// the word at the caret.
class CPainterTextPane2 : public CPainterTextPane {
    Q_OBJECT
public:
    CPainterTextPane2(QWidget* parent, const QRect& rect, std::uint32_t style = 0);
    using TextSource = std::function<QString()>;
    void SetTextSource(TextSource source) { source_ = std::move(source); }
    void SetReformat(bool reformat) { reformat_ = reformat; }
    // The pane's text: the source's when one is set, else what it shows.
    QString GetPaneText() const;
    void OnKeyDown(int virtualKey) override;
    static constexpr int kWrapWidth = 80;
    static constexpr int kWrapIndent = 2;
    static constexpr const char* kHelpFile = "langref.hlp";

protected:
    void LoadPending(const QString& text) override;

private:
    TextSource source_;
    bool reformat_ = false;
};

// The frame of a painter-wide text pane ("ZOLEXEC" or "Style Sheet"): a display-only text pane
// whose text comes from a source, the active painter's request or style sheet writer.
class CPainterPane : public QWidget {
    Q_OBJECT
public:
    using ContentMaker = std::function<CPainterTextPane*(QWidget* parent)>;
    using TextSource = std::function<QString()>;
    CPainterPane(QWidget* parent, const QString& caption, const ContentMaker& makeContent);
    ~CPainterPane() override;

    CPainterTextPane* content() const { return content_; }
    // The source the pane rebuilds its text from (none: the text last given stays).
    void SetSource(TextSource source) { source_ = std::move(source); }
    // The whole text, lines joined by CR LF; rebuilt from the source first when the source's
    // text has changed.
    void GetText(QString& text);
    // Forgets the source and shows the text.
    void SetContent(const QString& text);
    // Rebuilds the text from the source and repaints.
    void Refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CPainterTextPane* content_;
    TextSource source_;
};

}  // namespace zolva::painter
