// Screenshots of the GUI tests: written to the folder named by $ZOLVA_SHOTS only when it is set, so
// that a developer can look at them; a normal run writes nothing.
#pragma once

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace zolva::test {

inline QString shotsFolder()
{
    const QByteArray set = qgetenv("ZOLVA_SHOTS");
    if (set.isEmpty())
        return {};
    const QString dir = QString::fromLocal8Bit(set);
    QDir().mkpath(dir);
    return dir;
}

// Saves the picture as NAME in the shots folder, if there is one; answers false only for a failed
// write.
inline bool saveShot(const QImage& picture, const QString& name)
{
    const QString dir = shotsFolder();
    return dir.isEmpty() || picture.save(dir + '/' + name);
}

inline bool saveShot(const QPixmap& picture, const QString& name)
{
    return saveShot(picture.toImage(), name);
}

// The number of pixels of the picture that differ from its top-left corner's colour: a grabbed
// window that drew something has many.
inline int drawnPixels(const QImage& picture)
{
    if (picture.isNull())
        return 0;
    const QRgb background = picture.pixel(0, 0);
    int drawn = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            drawn += picture.pixel(x, y) != background ? 1 : 0;
    return drawn;
}

}  // namespace zolva::test
