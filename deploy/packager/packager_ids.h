// The packager's command, control, template and text ids.
#pragma once

#include <QString>

namespace zolva::deploy {

// Commands of the menu "PACKAGER".
namespace pkcmd {
// Holds the numbers that tie the packager's menu, dialogs and messages together. Command ids
// identify menu actions, template and control ids become the object names of dialogs and widgets,
// and text ids are looked up with ui::loadString. The values follow neither menu order nor
// declaration order, so a new id has to be checked against its whole group.
inline constexpr int MakeExe = 20834;
inline constexpr int Package = 20822;
inline constexpr int CopyFiles = 20835;
inline constexpr int Open = 20840;
inline constexpr int Edit = 20841;
inline constexpr int Print = 20844;
inline constexpr int Exit = 20823;
inline constexpr int Add = 20824;
inline constexpr int Remove = 20825;
inline constexpr int UnRemove = 20843;
inline constexpr int Rescan = 20839;
inline constexpr int AddData = 20842;
inline constexpr int SortByName = 20827;
inline constexpr int SortByType = 20828;
inline constexpr int LogicalView = 20836;
inline constexpr int ParentToChild = 20829;
inline constexpr int ChildToParent = 20830;
inline constexpr int ShowFullPath = 20831;
inline constexpr int ShowDate = 20832;
inline constexpr int ShowSize = 20833;
inline constexpr int ExpandAll = 20837;
inline constexpr int CollapseAll = 20838;
}  // namespace pkcmd

// Controls and templates.
namespace pkctl {
inline constexpr int List = 21001;
inline constexpr int CopyFilesTemplate = 21008;
inline constexpr int Destination = 21009;
// Used as the object name of the progress dialog, whose widgets are built in code.
inline constexpr int CopyProgressTemplate = 21010;
inline constexpr int Source = 21011;
inline constexpr int Target = 21012;
inline constexpr int Compress = 21013;
inline constexpr int DirectoryLabel = 21014;
inline constexpr int ArchiveLabel = 21015;
inline constexpr int ScanProgressTemplate = 21019;
inline constexpr int ScanTitle = 20999;
inline constexpr int ScanFile = 21020;
inline constexpr int ScanDetail = 21021;
// This template and UnRemoveTemplate serve the same class, CPickFilesDlg, which receives the
// number as a constructor argument; both therefore share the PickList control id.
inline constexpr int AddDataTemplate = 21045;
inline constexpr int PickList = 21046;
inline constexpr int UnRemoveTemplate = 21047;
// The Make EXE dialog "ICONEX".
inline constexpr int IconList = 21102;
// OK and Cancel have ids of their own here, while the dialogs in packager_dialogs.cpp use the
// plain numbers 1 and 2.
inline constexpr int MakeOk = 21103;
inline constexpr int MakeCancel = 21105;
inline constexpr int ApplicationName = 21202;
inline constexpr int DirectoryList = 21203;
inline constexpr int DirectoryPath = 21204;
inline constexpr int ChosenIcon = 21209;
inline constexpr int StartingProcedure = 21210;
inline constexpr int OutputName = 21214;
}  // namespace pkctl

// Texts of the string table the packager registers.
namespace pkstr {
inline constexpr int FileErrorCaption = 20482;
inline constexpr int AddFilter = 20647;
// Compression errors are numbered 20753 + k, so k = 19 gives 20772 and k = 20 would land on this
// id.
inline constexpr int Caption = 20773;
inline constexpr int MakeExeFirst = 20774;
inline constexpr int Compressing = 20775;
inline constexpr int CompressionError = 20776;
inline constexpr int DependentLine = 20777;
// CCopyFilesDlg::accept shows this text with the folder it looked for on a second line.
inline constexpr int NoDestination = 20778;
inline constexpr int Title = 20796;
inline constexpr int FormChooserCaption = 20819;
inline constexpr int SaveChangesQuestion = 20597;
}  // namespace pkstr

// The text of the compression library's error k (the packager's message 20753 + k).
QString ZipErrorText(int k);

}  // namespace zolva::deploy
