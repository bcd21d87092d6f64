// The About dialog: the system's version, free memory and free resources.
#include "shell/about_dialog.h"

#include "shell/shell_strings.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSysInfo>
#include <QVBoxLayout>

namespace {

// A "Name:   value kB" line of /proc/meminfo, in bytes; none when absent.
std::optional<std::uint64_t> memInfoBytes(const QByteArray& text, const QByteArray& key)
{
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith(key + ':'))
            continue;
        const QList<QByteArray> words = line.mid(key.size() + 1).simplified().split(' ');
        bool ok = false;
        const qulonglong kilobytes = words.value(0).toULongLong(&ok);
        if (ok)
            return static_cast<std::uint64_t>(kilobytes) * 1024u;
    }
    return std::nullopt;
}

}  // namespace

AboutFacts currentAboutFacts()
{
    AboutFacts facts;
    // "6.1.0-18-amd64": the first two numbers.
    const QStringList version = QSysInfo::kernelVersion().split(QLatin1Char('.'));
    facts.majorVersion = version.value(0).toInt();
    facts.minorVersion = QString(version.value(1)).remove(QRegularExpression(QStringLiteral("[^0-9].*"))).toInt();
    // Any x86 processor this runs on is at least of the highest class; other
    // processors belong to none of the three.
    const QString cpu = QSysInfo::currentCpuArchitecture();
    facts.processor = cpu == QLatin1String("x86_64") || cpu == QLatin1String("i386") ? QStringLiteral("486 ") : QString();
    facts.enhancedMode = true;

    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly)) {
        const QByteArray text = meminfo.readAll();
        const auto available = memInfoBytes(text, "MemAvailable");
        const auto total = memInfoBytes(text, "MemTotal");
        facts.freeMemoryBytes = available.value_or(0);
        if (available && total && *total > 0)
            facts.freeResourcesPercent = static_cast<int>(*available * 100 / *total);
    }
    return facts;
}

CAboutDlg::CAboutDlg(QWidget* parent, std::optional<AboutFacts> facts)
    : CHelpDialog(kTemplateId, parent), facts_(std::move(facts))
{
    setWindowTitle(QStringLiteral("About"));
    auto* layout = new QVBoxLayout(this);
    system_ = new QLabel(this);
    memory_ = new QLabel(this);
    resources_ = new QLabel(this);
    system_->setObjectName(QString::number(kSystemControl));
    memory_->setObjectName(QString::number(kMemoryControl));
    resources_->setObjectName(QString::number(kResourcesControl));
    layout->addWidget(system_);
    layout->addWidget(memory_);
    layout->addWidget(resources_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { EndDialog(QDialog::Accepted); });
    layout->addWidget(buttons);
}

CAboutDlg::~CAboutDlg() = default;

bool CAboutDlg::OnInitDialog()
{
    using zolva::shell::shellText;
    const AboutFacts facts = facts_.value_or(currentAboutFacts());
    system_->setText(shellText(20657) + QString::number(facts.majorVersion) + QLatin1Char('.') +
                     QString::number(facts.minorVersion) + QStringLiteral("  ") + facts.processor +
                     shellText(facts.enhancedMode ? 20660 : 20661));
    memory_->setText(shellText(20658) + QString::number(facts.freeMemoryBytes / 1024u) + shellText(20663));
    resources_->setText(shellText(20659) + QString::number(facts.freeResourcesPercent) + shellText(20662));
    return true;
}

QString CAboutDlg::controlText(int id) const
{
    switch (id) {
    case kSystemControl:
        return system_->text();
    case kMemoryControl:
        return memory_->text();
    case kResourcesControl:
        return resources_->text();
    default:
        return {};
    }
}
