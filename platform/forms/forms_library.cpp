// The forms library's module and entries: the form list read from .frm files, and a
// painter entry that says plainly that painting forms is not available here.
#include "platform/forms/forms_library.h"

#include "platform/ui/message_box.h"

#include <QFile>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

namespace zolva::forms {

namespace {

struct ModuleState {
    bool available = true;
    std::set<std::string> withdrawn;
};

ModuleState& moduleState()
{
    static ModuleState state;
    return state;
}

// Module handles as Windows gives them: 2 (file not found) when loading fails.
constexpr unsigned kLoadedHandle = 0x4000;
constexpr unsigned kNotFound = 2;

int libraryEditForm(QWidget* /*mainWindow*/, FormPainterCompletion /*completion*/, const QString& formFile,
                    const QString& formName, const QString& /*procedureLine*/)
{
    // No painter session begins, so the completion is never called: the caller
    // learns from the answer 0 that the form was not opened.
    ui::messageBox(QStringLiteral("Painting forms is not available in this workbench. The form "
                                  "\"%1\" of %2 was not opened and nothing was changed.")
                       .arg(formName, formFile.isEmpty() ? QStringLiteral("(no form file)") : formFile),
                   ui::MB_OK | ui::MB_ICONINFORMATION, QString::fromLatin1(kFormsModuleName));
    return 0;
}

void libraryCloseFormPainter()
{
    // No painter is ever open, so there is nothing to close.
}

int libraryGetFormList(QWidget* /*mainWindow*/, const QString& formFile, std::span<char> buffer, int* formCount,
                       int* textSize)
{
    if (formCount != nullptr)
        *formCount = 0;
    if (textSize != nullptr)
        *textSize = 0;
    if (!buffer.empty())
        buffer[0] = '\0';
    QFile file(formFile);
    if (formFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return 0;
    const QStringList names = formNamesOfText(QString::fromUtf8(file.readAll()));
    QByteArray text;
    for (const QString& name : names)
        text += name.toUtf8() + '\n';
    if (formCount != nullptr)
        *formCount = int(names.size());
    if (textSize != nullptr)
        *textSize = int(text.size());
    if (!buffer.empty()) {
        const std::size_t copied = std::min(buffer.size() - 1, std::size_t(text.size()));
        std::memcpy(buffer.data(), text.constData(), copied);
        buffer[copied] = '\0';
    }
    return 1;
}

}  // namespace

QStringList formNamesOfText(const QString& text)
{
    QStringList names;
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.size() < 5 || line.left(4).compare(QLatin1String("FORM"), Qt::CaseInsensitive) != 0 ||
            (line[4] != u' ' && line[4] != u'\t'))
            continue;
        const QString name = line.mid(5).trimmed();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

CFormPainterLink::CFormPainterLink() : handle_(moduleState().available ? kLoadedHandle : kNotFound) {}

CFormPainterLink::~CFormPainterLink() = default;

bool CFormPainterLink::entry(const char* name) const
{
    if (isLoaded() && moduleState().withdrawn.count(name) == 0)
        return true;
    ui::messageBox(QString::fromLatin1(kFormsModuleName), ui::MB_OK | ui::MB_ICONSTOP, QString::fromLatin1(name));
    return false;
}

EditFormEntry CFormPainterLink::editForm() const
{
    return entry(kEditFormEntry) ? &libraryEditForm : nullptr;
}

CloseFormPainterEntry CFormPainterLink::closeFormPainter() const
{
    return entry(kCloseFormPainterEntry) ? &libraryCloseFormPainter : nullptr;
}

GetFormListEntry CFormPainterLink::getFormList() const
{
    return entry(kGetFormListEntry) ? &libraryGetFormList : nullptr;
}

void setFormsModuleAvailable(bool available)
{
    moduleState().available = available;
}

void setFormsEntryAvailable(const char* entryName, bool available)
{
    if (available)
        moduleState().withdrawn.erase(entryName);
    else
        moduleState().withdrawn.insert(entryName);
}

}  // namespace zolva::forms
