// The style sheet read into the request model: one query for each styled thing of the request,
// each answered by the best node of the engine's parse.
#include <QByteArray>

#include "platform/engineif/czolva.h"
#include "request/table_request.h"

namespace zolva::request {

namespace {

using namespace engine::style;

// The selector TYPE codes.
namespace type {
constexpr std::int16_t kData = 1, kTitle = 2, kTabHeading = 3, kTabFooting = 4, kHeading = 5, kFooting = 6,
                       kSubhead = 7, kSubfoot = 8, kSubtotal = 9, kUnderline = 10, kAcrossValue = 11, kAcrossTitle = 12,
                       kRecap = 14, kSkipLine = 15;
}
constexpr std::int16_t kObjectText = 1, kObjectField = 2, kObjectImages = 3;

// The page units of the request from the engine's units code (1 inches, 2 centimetres, 0 points).
std::int16_t pageUnitsOf(std::int16_t engineUnits)
{
    // The result is the code that PointsToPageUnits and the style writer test, so an engine code
    // other than 1 and 2 ends as points.
    switch (engineUnits) {
        case 1:
            return 0;
        case 2:
            return 1;
        default:
            return 2;
    }
}

}  // namespace

// Stores the title and data styles in either case, since FindNode falls back to the sheet's root;
// the result tells whether the sheet has a data node for exactly this column. Callers use a false
// result to ask again with kind 0 and the printed position.
bool CTableRequest::ReadColumnStyle(CEntryStyle& entry, std::int16_t kind, std::int16_t number) const
{
    CStyleSelector selector(this, type::kTitle);
    selector.Word(kSelColumn) = kMatchByReference;
    selector.SetColumnReference(kind, number);
    selector.ReadStyle(entry.titleFont, entry.titleBack);
    selector.Word(kSelType) = type::kData;
    selector.ReadStyle(entry.dataFont, entry.dataBack);
    // Exactness is judged on the data query alone: the node found must itself carry the kind and
    // number asked for, which a broader match or the root does not.
    const SSNODE* data = selector.FindNode();
    const bool exact = data != nullptr && data->column.kind == kind && data->column.number == number;
    // The sequence is looked up under any TYPE. A call with kind 0 leaves it alone, so the second
    // attempt by printed position keeps the sequence that the first one stored.
    if (kind != 0) {
        selector.Word(kSelType) = kAny;
        if (const SSNODE* node = selector.FindNode())
            entry.sequence = node->sequence;
    }
    return exact;
}

void CTableRequest::ReadBlockStyle(CFontColor& font, CBackColor& back, std::int16_t type, std::int16_t by) const
{
    CStyleSelector selector(this, type);
    selector.Word(kSelBy) = by;
    selector.ReadStyle(font, back);
}

// Works on the caller's selector and leaves its last type, line, item, object and BY words in it.
// LoadStyleSheet therefore resets that selector before its across queries.
void CTableRequest::ReadElementStyles(std::int16_t by, std::int16_t type, CHeadingElementList& elements,
                                      CStyleSelector& selector) const
{
    for (int i = 0; i < elements.GetCount(); ++i) {
        CHeadingElement* element = elements.Item(i);
        // Elements with a position mark keep what they have.
        if (!element->mark.isEmpty())
            continue;
        selector.Word(kSelType) = type;
        selector.Word(kSelLine) = element->line;
        selector.Word(kSelItem) = element->item;
        selector.Word(kSelObject) = element->isField != 0 ? kObjectField : kObjectText;
        // A negative number means a page block, which belongs to no sort field; the BY word then
        // stays as the caller left it.
        if (by >= 0)
            selector.Word(kSelBy) = by;
        selector.ReadFontColorSize(element->font, element->textColor, element->size);
    }
}

// Fills the whole request model from the sheet called name_. The order matters: the parse comes
// first because every query reads it, and the page units come before the images, whose positions
// are converted with them.
int CTableRequest::LoadStyleSheet()
{
    // On a failed parse the model's page units, images and styles stay as they were; the failed
    // parse itself is replaced and can be asked for its error.
    if (ParseStyleSheetFile(name_) == 0)
        return 0;
    pageSettings.units = pageUnitsOf(GetUnits());

    CStyleSelector running(this, kAny);
    // The images, listed anew on each load.
    DeleteObListContents(&images);
    running.Word(kSelObject) = kObjectImages;
    engineif::CZOLVA engine;
    // The images form a chain: the node gives the first, each image gives the next, and a null
    // from the engine ends the walk.
    if (const SSNODE* node = running.FindNode()) {
        for (const SSIMAGE* image = engine.SSIMAGEAT(node->image); image != nullptr;
             image = engine.SSIMAGEAT(image->next)) {
            // The name is a fixed buffer with a separate length, so the length is held between 0
            // and the buffer's size to keep the read inside it.
            const int length = std::clamp<int>(image->nameLength, 0, static_cast<int>(sizeof image->name));
            const QString file = QString::fromLatin1(image->name, length);
            const auto units = [&](int16_t points) { return PointsToPageUnits(points, pageSettings.units); };
            images.AddTail(
                new CReportImage(file, units(image->x), units(image->y), units(image->width), units(image->height)));
        }
    }
    // Without this the block queries below would still ask for images.
    running.Word(kSelObject) = kAny;

    // The position in this array is also the index into pageBlocks, so the two orders must stay
    // the same: the tab heading is block 0, the footing block 3.
    const std::int16_t blockTypes[4] = {type::kTabHeading, type::kTabFooting, type::kHeading, type::kFooting};
    for (int b = 0; b < 4; ++b) {
        running.Word(kSelType) = blockTypes[b];
        running.ReadStyle(pageBlocks[static_cast<size_t>(b)].font, pageBlocks[static_cast<size_t>(b)].back);
    }
    // These positions index both breakFonts and breakBacks; the recap, for example, is entry 3.
    const std::int16_t breakTypes[6] = {type::kSubhead, type::kSubfoot,   type::kSubtotal,
                                        type::kRecap,   type::kUnderline, type::kSkipLine};
    for (int b = 0; b < 6; ++b) {
        running.Word(kSelType) = breakTypes[b];
        running.ReadFontColor(breakFonts[static_cast<size_t>(b)]);
        running.ReadGridBackground(breakBacks[static_cast<size_t>(b)]);
    }
    // Of each page block, the elements of its first text are styled, and a block without texts is
    // passed over.
    for (int b = 0; b < 4; ++b) {
        auto& texts = pageBlocks[static_cast<size_t>(b)].texts;
        if (!texts.IsEmpty())
            ReadElementStyles(-1, blockTypes[b], texts.Item(0)->elements, running);
    }
    ReadColumnStyle(rowTotalStyle, 4, 1);

    // The counters run on through all verb groups: after two sort fields in the first group, the
    // first BY of the second group is number 3.
    std::int16_t printed = 0, bys = 0, acrosses = 0, verbs = 0, acrossVerbs = 0;
    for (int g = 0; g < verbGroups.GetCount(); ++g) {
        CVerbGroup* group = verbGroups.Item(g);
        for (int s = 0; s < group->sortFields.GetCount(); ++s) {
            CSortField* sort = group->sortFields.Item(s);
            // A merged field takes no number, so the fields after it are counted as if it were
            // absent.
            if (sort->merged != 0)
                continue;
            if (sort->isAcross != 0) {
                ++acrosses;
                running.Reset(type::kAcrossTitle);
                running.Word(kSelAcross) = acrosses;
                running.ReadStyle(sort->titleFont, sort->titleBack);
                running.Word(kSelType) = type::kAcrossValue;
                running.ReadStyle(sort->dataFont, sort->dataBack);
                continue;
            }
            // Two numberings run side by side. If the first BY is not printed and the second is,
            // the second has bys 2 but printed 1.
            if (sort->notPrinted == 0)
                ++printed;
            ++bys;
            // The sheet may name a column by its BY number or by its printed position. The second
            // is tried when the first finds no exact node, and a field that is not printed has no
            // such position.
            if (!ReadColumnStyle(*sort, 2, bys) && sort->notPrinted == 0)
                ReadColumnStyle(*sort, 0, printed);
            // Reads the block's own style, then that of each element in each of its texts, all
            // under the current BY number.
            const auto statements = [&](CHeadingBlock& block, std::int16_t t) {
                ReadBlockStyle(block.font, block.back, t, bys);
                for (int k = 0; k < block.texts.GetCount(); ++k)
                    ReadElementStyles(bys, t, block.texts.Item(k)->elements, running);
            };
            statements(sort->subheads, type::kSubhead);
            statements(sort->subfoots, type::kSubfoot);
            statements(sort->subtotals, type::kSubtotal);
            ReadBlockStyle(sort->recaps.font, sort->recaps.back, type::kRecap, bys);
        }
        for (int v = 0; v < group->verbFields.GetCount(); ++v) {
            CVerbField* verb = group->verbFields.Item(v);
            // Once an across field has been counted, even in an earlier group, verbs are numbered
            // by across column, and neither printed nor verbs advances.
            if (acrosses > 0) {
                ++acrossVerbs;
                running.Reset(type::kTitle);
                running.Word(kSelColumn) = kAcrossColumn;
                running.Word(kSelAcrossColumn) = acrossVerbs;
                running.ReadStyle(verb->titleFont, verb->titleBack);
                running.Word(kSelType) = type::kData;
                running.ReadStyle(verb->dataFont, verb->dataBack);
                // Here the sequence is computed and not read from the sheet: the first across verb
                // gets 490, the second 491.
                verb->sequence = static_cast<std::int16_t>(489 + acrossVerbs);
                continue;
            }
            if (verb->notPrinted == 0)
                ++printed;
            ++verbs;
            if (!ReadColumnStyle(*verb, 3, verbs) && verb->notPrinted == 0)
                ReadColumnStyle(*verb, 0, printed);
        }
    }
    return 1;
}

}  // namespace zolva::request
