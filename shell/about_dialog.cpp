// The About dialog: the product and its version, the Qt and Linux versions and the memory.
#include "shell/about_dialog.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <sys/utsname.h>

namespace zolva::shell {

namespace {

// A "Name:   value kB" line of /proc/meminfo, in bytes; none when absent.
std::optional<std::uint64_t> memInfoBytes(const QByteArray& text, const QByteArray& key)
{
    for (const QByteArray& line : text.split('\n')) {
        // The colon is part of the prefix tested, so a key cannot match a longer name that merely
        // begins with it.
        if (!line.startsWith(key + ':'))
            continue;
        // For "MemTotal:   2048 kB" the part after the colon shrinks to "2048 kB", and the first
        // word is the number.
        const QList<QByteArray> words = line.mid(key.size() + 1).simplified().split(' ');
        bool ok = false;
        const qulonglong kilobytes = words.value(0).toULongLong(&ok);
        // A line with the right name but no readable number is passed over and the search goes on,
        // so it ends like an absent one.
        if (ok)
            return static_cast<std::uint64_t>(kilobytes) * 1024u;
    }
    return std::nullopt;
}

QString megabytes(std::uint64_t bytes)
{
    // The division drops the remainder: 2047 kB, or 2096128 bytes, shows as 1.
    return QString::number(bytes / (1024u * 1024u));
}

}  // namespace

// A source that cannot be read leaves its fields at their defaults, empty or 0, and OnInitDialog
// chooses the wording for those.
AboutFacts currentAboutFacts()
{
    AboutFacts facts;
    // qVersion answers for the Qt library loaded at run time, which can differ from the one
    // compiled against.
    facts.qtVersion = QString::fromLatin1(qVersion());
    utsname names{};
    if (uname(&names) == 0) {
        facts.system = QString::fromLocal8Bit(names.sysname) + QLatin1Char(' ') + QString::fromLocal8Bit(names.release);
        facts.machine = QString::fromLocal8Bit(names.machine);
    }
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly)) {
        // Files in /proc report a size of 0, so the text is read until it ends rather than by its
        // size.
        const QByteArray text = meminfo.readAll();
        facts.availableMemoryBytes = memInfoBytes(text, "MemAvailable").value_or(0);
        facts.totalMemoryBytes = memInfoBytes(text, "MemTotal").value_or(0);
    }
    return facts;
}

// Only builds the controls; the labels stay empty until OnInitDialog fills them.
CAboutDlg::CAboutDlg(QWidget* parent, std::optional<AboutFacts> facts)
    : CHelpDialog(kTemplateId, parent),
      facts_(std::move(facts))
{
    setWindowTitle(QStringLiteral("About %1").arg(QLatin1String(kProductName)));
    auto* layout = new QVBoxLayout(this);
    product_ = new QLabel(this);
    QFont heading = product_->font();
    heading.setBold(true);
    product_->setFont(heading);
    system_ = new QLabel(this);
    qt_ = new QLabel(this);
    memory_ = new QLabel(this);
    product_->setObjectName(QString::number(kProductControl));
    system_->setObjectName(QString::number(kSystemControl));
    qt_->setObjectName(QString::number(kQtControl));
    memory_->setObjectName(QString::number(kMemoryControl));
    for (QLabel* label : {product_, system_, qt_, memory_}) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { EndDialog(QDialog::Accepted); });
    layout->addWidget(buttons);
    // The dialog keeps to its layout's size hint, so it grows when OnInitDialog sets the texts and
    // cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

CAboutDlg::~CAboutDlg() = default;

bool CAboutDlg::OnInitDialog()
{
    // The machine's facts in place of the old "386/486, enhanced mode" lines.
    const AboutFacts facts = facts_.value_or(currentAboutFacts());
    product_->setText(
        QStringLiteral("%1, version %2").arg(QLatin1String(kProductName), QLatin1String(kProductVersion)));
    // With uname's facts the line reads "System: Linux 6.1.0-18-amd64 (x86_64)"; without them it
    // is just "System: Linux".
    QString system = facts.system.isEmpty() ? QStringLiteral("Linux") : facts.system;
    if (!facts.machine.isEmpty())
        system += QStringLiteral(" (%1)").arg(facts.machine);
    system_->setText(QStringLiteral("System: ") + system);
    qt_->setText(QStringLiteral("Qt version: ") + facts.qtVersion);
    // A total of 0 stands for memory that could not be read, so the available figure is not looked
    // at then.
    memory_->setText(facts.totalMemoryBytes == 0
                         ? QStringLiteral("Memory: unknown")
                         : QStringLiteral("Memory: %1 MB available of %2 MB")
                               .arg(megabytes(facts.availableMemoryBytes), megabytes(facts.totalMemoryBytes)));
    return true;
}

// Answers what the labels show now: empty before OnInitDialog has run, and empty for an id that is
// not one of the four.
QString CAboutDlg::controlText(int id) const
{
    switch (id) {
        case kProductControl:
            return product_->text();
        case kSystemControl:
            return system_->text();
        case kQtControl:
            return qt_->text();
        case kMemoryControl:
            return memory_->text();
        default:
            return {};
    }
}

}  // namespace zolva::shell
