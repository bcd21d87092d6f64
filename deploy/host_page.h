// The host link tool's page over its profile: the host, terminal, protocol and device lists
// narrowed by the table of the combinations that work together, the File Transfer Directory,
// and the modeless dialogs of the host parameters and of each device.
#pragma once

#include "deploy/link/link_profile.h"
#include "platform/ui/help_dialog.h"

#include <QString>

#include <array>
#include <cstddef>
#include <span>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;

namespace zolva::deploy {

class CLinkToolWnd;

// The combinations a profile may hold: {host, terminal, protocol, device}, indices into the
// profile's host, terminal, protocol and device lists.
struct HostRow {
    std::size_t host, terminal, protocol, device;
};
std::span<const HostRow> hostTable();

// The host page (a child of the tool window). The four levels are filled in order, each one
// with the entries some row allows under the levels above it.
class CHostPage : public zolva::ui::CModelessHelpDialog {
    Q_OBJECT
public:
    explicit CHostPage(CLinkToolWnd* tool);
    ~CHostPage() override;

    // Makes the page the child of parent and fills it from the profile.
    bool CreatePage(QWidget* parent);

    QComboBox* hostBox() const { return host_; }
    QListWidget* levelList(int level) const;  // 1 terminal, 2 protocol, 3 device
    QLineEdit* directoryEdit() const { return directory_; }
    QPushButton* hostSettings() const { return hostSettings_; }
    QPushButton* deviceSettings() const { return deviceSettings_; }
    // The full-list index of each level's selection.
    std::size_t levelIndex(int level) const { return index_[static_cast<std::size_t>(level)]; }

    void accept() override {}
    void reject() override;

protected:
    bool OnInitDialog() override;

private:
    void fillLevel(int level, bool takeValues);
    void levelChanged(int level);
    void updateSettings();
    void openSettings(bool device);
    bool selectText(int level, const QString& text);
    QString selectedText(int level) const;

    CLinkToolWnd* tool_;
    QComboBox* host_ = nullptr;
    std::array<QListWidget*, 4> lists_{};
    QLineEdit* directory_ = nullptr;
    QPushButton* hostSettings_ = nullptr;
    QPushButton* deviceSettings_ = nullptr;
    std::array<std::size_t, 4> index_{};
    bool filling_ = false;
};

// The base of the host-parameter and device dialogs: modeless over the tool window, the page
// disabled while it is open; OK takes its values into the profile, Cancel takes nothing.
class CDeviceDlgBase : public zolva::ui::CModelessHelpDialog {
    Q_OBJECT
public:
    CDeviceDlgBase(unsigned templateId, const QString& caption, CLinkToolWnd* tool, QWidget* disabled);
    ~CDeviceDlgBase() override;

    // Fills the controls and shows the dialog; false when it cannot.
    bool OpenDialog();

    void accept() override;
    void reject() override;

protected:
    // Adds the OK and Cancel buttons under the controls built so far.
    void addButtons();
    // Fills the controls from the profile.
    virtual void fill() = 0;
    // Takes the values into the profile; true when one changed.
    virtual bool take() = 0;
    // A free text replaces the slot's only when it differs without regard to case; a listed
    // value when it is another entry.
    bool takeText(std::size_t slot, const QString& text);
    bool takeListed(std::size_t slot, const QString& text);
    link::Profile& profile();
    // The close box is Cancel.
    void closeEvent(QCloseEvent* event) override;

    CLinkToolWnd* tool_;

private:
    void finish();
    QWidget* disabled_;
    bool finished_ = false;
};

// 20742: the three delays, an edit and a scroll bar each, 0 to 1000.
class CHostParamsDlg : public CDeviceDlgBase {
    Q_OBJECT
public:
    CHostParamsDlg(CLinkToolWnd* tool, QWidget* disabled);
    QLineEdit* delayEdit(int n) const { return edits_[static_cast<std::size_t>(n)]; }
    QScrollBar* delayScroll(int n) const { return scrolls_[static_cast<std::size_t>(n)]; }
    static constexpr int kMinimum = 0;
    static constexpr int kMaximum = 1000;

protected:
    void fill() override;
    bool take() override;

private:
    void edited(std::size_t n);
    std::array<QLineEdit*, 3> edits_{};
    std::array<QScrollBar*, 3> scrolls_{};
};

// 20737: port, baud rate, data bits, stop bits, parity, the modem's dial strings, disconnect
// on exit and local echo.
class CSerialDlg : public CDeviceDlgBase {
    Q_OBJECT
public:
    CSerialDlg(CLinkToolWnd* tool, QWidget* disabled);

protected:
    void fill() override;
    bool take() override;

private:
    void modemClicked();
    void enableDial(bool on);
    QComboBox* port_ = nullptr;
    std::array<QButtonGroup*, 4> groups_{};  // baud, data bits, stop bits, parity
    QCheckBox* modem_ = nullptr;
    QCheckBox* disconnect_ = nullptr;
    QCheckBox* echo_ = nullptr;
    std::array<QLineEdit*, 4> dial_{};
    std::array<QLabel*, 4> dialLabels_{};
};

// 20743 LAT and 20745 TCP/IP: edits over free-text slots.
class CTextDeviceDlg : public CDeviceDlgBase {
    Q_OBJECT
public:
    struct Field {
        int id;
        const char* label;
        std::size_t slot;
    };
    CTextDeviceDlg(unsigned templateId, const QString& caption, std::span<const Field> fields, CLinkToolWnd* tool,
                   QWidget* disabled);

protected:
    void fill() override;
    bool take() override;

private:
    std::span<const Field> fields_;
    std::array<QLineEdit*, 4> edits_{};
};

// 20738 IBM 3278 adapter and 20739 IRMA adapter: lists over listed slots.
class CAdapterDlg : public CDeviceDlgBase {
    Q_OBJECT
public:
    struct Field {
        int id;
        const char* label;
        std::size_t slot;
        std::span<const char* const> values;
    };
    CAdapterDlg(unsigned templateId, const QString& caption, std::span<const Field> fields, CLinkToolWnd* tool,
                QWidget* disabled);

protected:
    void fill() override;
    bool take() override;

private:
    std::span<const Field> fields_;
    std::array<QListWidget*, 2> lists_{};
};

// The dialog of the device chosen (null for HLLAPI and the empty device), or of the host
// parameters.
CDeviceDlgBase* MakeDeviceDialog(std::size_t deviceIndex, CLinkToolWnd* tool, QWidget* disabled);

}  // namespace zolva::deploy
