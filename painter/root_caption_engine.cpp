// The captions' engine in this process: FSIZE and ZVV of the root library through CZOLVA.
#include "painter/item_captions.h"

#include "platform/engineif/czolva.h"

namespace zolva::painter {
namespace {

class RootEngine final : public CaptionEngine {
public:
    bool HasEntries(QString* why) const override
    {
        // The library answers both entries or neither.
        std::int16_t type = 0, internal = 0, width = 0, length = 0, decimals = -1;
        engineif::CZOLVA().FSIZE("A1      ", &type, &internal, &width, &length, &decimals);
        const QString message = engineif::lastFormatSizeMessage();
        if (why != nullptr)
            *why = message;
        return message.isEmpty();
    }
    void Fsize(const char* format8, std::int16_t* type, std::int16_t* internalLength, std::int16_t* formatWidth,
               std::int16_t* displayLength, std::int16_t* decimals) override
    {
        engineif::CZOLVA().FSIZE(format8, type, internalLength, formatWidth, displayLength, decimals);
    }
    int Zvv(const void* value, const char* format, char* text, int capacity) override
    {
        return engineif::CZOLVA().ZVV(value, format, text, capacity);
    }
};

}  // namespace

CaptionEngine& RootCaptionEngine()
{
    static RootEngine engine;
    return engine;
}

}  // namespace zolva::painter
