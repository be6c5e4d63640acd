/*
 * Builds and runs the program's main window. The constructor registers component classes and
 * handler names, then gives InitLayout the layout from MainLayout, whose action rows also supply
 * the shortcuts FormCreate sets. FormCreate builds the static and dynamic menus over the file-type
 * list, and the placement-restore handler loads them from the ini file, writing their load errors
 * to log.txt. Save writes the changed menus and applies both cleanups; Apply, OK and the close
 * query all reach it. The shared Loading flag keeps the shell-extension checkbox's click handler
 * quiet while code sets the box itself.
 */
#include "application/Main.h"

#include "ExceptionWatcher/hxException.h"
#include "application/About.h"
#include "application/AppPaths.h"
#include "application/DynamicCleanup.h"
#include "application/Hints.h"
#include "application/Loading.h"
#include "application/MainPages.h"
#include "controls/AdvTreeView.h"
#include "controls/FileTypeView.h"
#include "controls/ToolEdit.h"
#include "classlib/core/IniFiles.h"
#include "classlib/core/ResStrings.h"
#include "classlib/core/SysUtils.h"
#include "classlib/gui/ComCtrls.h"
#include "classlib/gui/Menus.h"
#include "controls/GradientPanel.h"
#include "controls/Hover.h"
#include "controls/RXCtrls.h"
#include "controls/MRUList.h"
#include "controls/Placemnt.h"
#include "model/CorvIniFile.h"
#include "model/DynamicMenu.h"
#include "model/FileTypeList.h"
#include "model/RegistryEx.h"
#include "model/ShellExtReg.h"
#include "model/StaticItemsCleanup.h"
#include "model/StaticMenu.h"
#include "model/Utils.h"
#include "resources/ResStrings.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <vector>

// The program's one main form; the destructor sets it back to null only when it still points at
// the form being destroyed.
TfrmMain* frmMain = nullptr;

namespace {

// One action of alMain: the name it is looked up by, its caption, its category (which
// UpdateActions filters on), its shortcut, and the registered names of its OnExecute and OnUpdate
// handlers, where "" adds no event.
struct TActionRow {
  const char* Name;
  const char* Caption;
  const char* Category;
  TShortCut Keys;
  const char* OnExecute;
  const char* OnUpdate;
};

// Adds the Ctrl modifier to a virtual key, so Ctrl('F') is scCtrl | 'F' and Ctrl(VK_UP) is scCtrl
// | VK_UP.
constexpr TShortCut Ctrl(WORD Key) { return static_cast<TShortCut>(scCtrl | Key); }

// Read twice: MainLayout makes one TAction per row, and FormCreate looks each row's Name up again
// to set its shortcut. A handler name in a row has to match a string passed to RegisterHandler in
// the constructor.
const TActionRow ActionRows[] = {
    {"actAdd", "&Add Item", "Static", VK_INSERT, "", ""},
    {"actDel", "&Delete", "Static", VK_DELETE, "", ""},
    {"actFind", "&Find Application", "Static", Ctrl('F'), "", ""},
    {"actUp", "Move &Up", "Static", Ctrl(VK_UP), "", ""},
    {"actDown", "Move Do&wn", "Static", Ctrl(VK_DOWN), "", ""},
    {"actRename", "&Rename", "Static", VK_F2, "", ""},
    {"actSort", "&Sort by Name", "Static", scNone, "", ""},
    {"actXAdd", "&Add Item", "ActiveX", VK_INSERT, "", ""},
    {"actXSeparator", "Add &Separator", "ActiveX", scNone, "", ""},
    {"actXSub", "Add Sub&menu", "ActiveX", scNone, "", ""},
    {"actXDel", "&Delete", "ActiveX", VK_DELETE, "", ""},
    {"actXUp", "Move &Up", "ActiveX", Ctrl(VK_UP), "", ""},
    {"actXDown", "Move Do&wn", "ActiveX", Ctrl(VK_DOWN), "", ""},
    {"actXFind", "&Find Application", "ActiveX", Ctrl('F'), "", ""},
    {"actXSelectIcon", "&Select...", "ActiveX", Ctrl('I'), "", ""},
    {"actXRemoveIcon", "&Remove", "ActiveX", scNone, "", ""},
    {"actXRename", "&Rename", "ActiveX", VK_F2, "", ""},
    {"actXSort", "Sort by &Name", "ActiveX", scNone, "", ""},
    {"actXMenuNew", "&New", "ActiveX", scNone, "", ""},
    {"actXMenuOpen", "&Open...", "ActiveX", scNone, "", ""},
    {"actXMenuSave", "&Save...", "ActiveX", scNone, "", ""},
    {"actXMenuRevert", "Re&vert", "ActiveX", scNone, "", ""},
    {"actXMenuCustom", "&Customize...", "ActiveX", scNone, "", ""},
    {"actCleanupRefresh", "&Refresh", "Cleanup", scNone, "", ""},
    {"actCleanupFind", "&Find Application", "Cleanup", scNone, "", ""},
    {"actCleanupDelete", "&Delete", "Cleanup", VK_DELETE, "", ""},
    {"actCleanupDeleteAll", "Delete &All", "Cleanup", scNone, "", ""},
    {"actFileTypesRefresh", "&Refresh", "File Types", scNone, "actFileTypesRefreshExecute", "OnAlwaysEnabled"},
    {"actFileTypesTypes", "View by &File Types", "File Types", scNone, "", ""},
    {"actFileTypesExtensions", "View by &Extensions", "File Types", scNone, "", ""},
    {"actFileTypesAll", "View &All", "File Types", scNone, "", ""},
    {"actRegistryBugs", "&Registry Bugs...", "Common", scNone, "actRegistryBugsExecute", "actRegistryBugsUpdate"},
    {"actAbout", "&About...", "Common", scNone, "actAboutExecute", "OnAlwaysEnabled"},
    {"actQuickHint", "&Quick Hint", "Common", scNone, "actQuickHintExecute", "OnAlwaysEnabled"},
    {"actApply", "&Apply", "Common", scNone, "actApplyExecute", "actApplyUpdate"},
};

// One description per page, indexed by the page control's active page index; PageDescription
// returns "" outside these four.
const char* const PageDescriptions[] = {
    "Manages static items of file objects context menus.\r\nStatic menu items are stored in the registry and very "
    "easy to handle by File Manager.",
    "Manages dynamic items of file objects context menus.\r\nDynamic items require to load a shell extension DLL when "
    "menu is about to be displayed.",
    "Unused static menu items cleanup.\r\nStatic menu items are deleted permanently from the registry.",
    "Unused context menu extensions cleanup.\r\nShell extension entries are deleted permanently from the registry.",
};

// Anchors that keep controls fixed to the right edge, at the top or at the bottom, as the form is
// resized.
constexpr TAnchors TopRight = AnchorBit(akTop) | AnchorBit(akRight);
constexpr TAnchors BottomRight = AnchorBit(akBottom) | AnchorBit(akRight);

// The layout is built on the first call only, through a function-local static, and every call
// returns the same object. After the form's own components come one TAction per ActionRows entry,
// then the static-cleanup page's and the menu pages' components.
const TLayout& MainLayout() {
  static const TLayout Layout = [] {
    TLayout L{
        "TfrmMain",
        "TForm",
        {{"Caption", "Corvane 2007"}, {"Position", "poScreenCenter"}, {"ClientWidth", "620"}, {"ClientHeight", "430"},
         {"BorderIcons", "[biSystemMenu, biMinimize]"}, {"KeyPreview", "True"},
         {"Constraints.MinWidth", "593"}, {"Constraints.MinHeight", "382"}},
        {{"OnCreate", "FormCreate"}, {"OnDestroy", "FormDestroy"}, {"OnCloseQuery", "FormCloseQuery"}, {"OnKeyUp", "FormKeyUp"}},
        {
            {"TGradientPanel", "GradientPanel5", "", 0, 0, 620, 72, alTop, akLeftTop,
             {{"Caption", ""}, {"BevelOuter", "bvNone"}, {"Gradient.StartColor", "$FF000005"},
              {"Gradient.EndColor", "$FF00000F"}, {"Gradient.FillType", "gtHorizontal"}}, {}},
            {"TLabel", "lblCaption", "GradientPanel5", 8, 6, 300, 16, alNone, akLeftTop,
             {{"Caption", "Context menu items management utility"}, {"Font.Style", "[fsBold]"}, {"Transparent", "True"}}, {}},
            {"TLabel", "lblTabDescr", "GradientPanel5", 8, 24, 460, 45, alNone, akLeftTop,
             {{"AutoSize", "False"}, {"WordWrap", "True"}, {"Transparent", "True"}, {"ShowAccelChar", "False"}}, {}},
            {"TRxSpeedButton", "SpeedButton3", "GradientPanel5", 440, 6, 66, 22, alNone, TopRight,
             {{"Caption", "About"}, {"Flat", "True"}, {"Layout", "blGlyphLeft"}, {"Hint", "About Corvane"}}, {{"OnClick", "actAboutExecute"}}},
            {"TRxSpeedButton", "spbBugs", "GradientPanel5", 510, 6, 104, 22, alNone, TopRight,
             {{"Caption", "Registry Bugs !"}, {"Flat", "True"}, {"Layout", "blGlyphLeft"}, {"Visible", "False"}, {"Hint", "Show registry bugs"}}, {}},
            {"TPageControl", "pgcMain", "", 0, 72, 620, 320, alClient, akLeftTop,
             {{"Style", "tsFlatButtons"}, {"HotTrack", "True"}},
             {{"OnChange", "pgcMainChange"}, {"OnDragOver", "pgcMainDragOver"}}},
            {"TTabSheet", "tshtStaticMenus", "pgcMain", 0, 0, 612, 300, alClient, akLeftTop, {{"Caption", "Static Items"}},
             {{"OnShow", "tshtStaticMenusShow"}}},
            {"TTabSheet", "tshtActiveXMenus", "pgcMain", 0, 0, 612, 300, alClient, akLeftTop, {{"Caption", "Submenu Items"}},
             {{"OnShow", "tshtActiveXMenusShow"}}},
            {"TGradientPanel", "GradientPanel6", "tshtActiveXMenus", 0, 0, 600, 28, alTop, akLeftTop,
             {{"Caption", ""}, {"BevelOuter", "bvNone"}, {"Gradient.StartColor", "$FF00000F"},
              {"Gradient.EndColor", "$FF000005"}, {"Gradient.FillType", "gtHorizontal"}}, {}},
            {"TCheckBox", "chkShellExt", "GradientPanel6", 440, 5, 165, 17, alNone, TopRight,
             {{"Caption", "Enable &Dynamic Items"},
              {"Hint", "|ActiveX activating box\r\nThis enables or disables Corvane shell extension that provides support "
                       "for dynamic menu items in file object's context menus. \r\nNOTE: be sure to disable this feature "
                       "before moving/removing Corvane application files. This is because the shell extension must be "
                       "unregistered from the system registry before."}},
             {{"OnClick", "chkShellExtClick"}}},
            {"TTabSheet", "tshtCleanup", "pgcMain", 0, 0, 612, 300, alClient, akLeftTop, {{"Caption", "Static Items Cleanup"}}, {}},
            {"TTabSheet", "TabSheet2", "pgcMain", 0, 0, 612, 300, alClient, akLeftTop, {{"Caption", "Shell Extensions Cleanup"}},
             {{"OnShow", "TabSheet2Show"}}},
            {"TPanel", "pnlBottom", "", 0, 392, 620, 38, alBottom, akLeftTop, {{"Caption", ""}, {"BevelOuter", "bvNone"}}, {}},
            {"TLabel", "lblQuickHint", "pnlBottom", 8, 12, 300, 16, alNone, akLeftTop,
             {{"Caption", "Press F1 on dialog's control to get quick hint."}, {"ShowAccelChar", "False"}}, {}},
            {"TButton", "btnOk", "pnlBottom", 358, 6, 75, 25, alNone, BottomRight,
             {{"Caption", "OK "}, {"Hint", "|OK button\r\nCloses Corvane with all changes saved."}}, {{"OnClick", "btnOkClick"}}},
            {"TButton", "btnCancel", "pnlBottom", 439, 6, 75, 25, alNone, BottomRight,
             {{"Caption", "Cancel"}, {"Hint", "|Cancel button\r\nCloses Corvane with all changes cancelled."}},
             {{"OnClick", "btnCancelClick"}}},
            {"TButton", "btnApply", "pnlBottom", 520, 6, 75, 25, alNone, BottomRight,
             {{"Caption", "Apply"}, {"Enabled", "False"}, {"Hint", "|Apply button\r\nSaves all changes without exiting Corvane."}},
             {{"OnClick", "actApplyExecute"}}},
            {"TActionList", "alMain", "", 0, 0, 0, 0, alNone, akLeftTop, {}, {}},
            {"TImageList", "ilMain", "", 0, 0, 0, 0, alNone, akLeftTop, {}, {}},
            {"TImageList", "ilFileTypes", "", 0, 0, 0, 0, alNone, akLeftTop, {}, {}},
            {"TImageList", "ilGlyphs", "", 0, 0, 0, 0, alNone, akLeftTop, {}, {}},
            {"TImageList", "ilRecentIcons", "", 0, 0, 0, 0, alNone, akLeftTop, {}, {}},
            {"TPopupMenu", "pmHint", "", 0, 0, 0, 0, alNone, akLeftTop, {}, {{"OnPopup", "pmHintPopup"}}},
            {"TApplicationEvents", "appeMain", "", 0, 0, 0, 0, alNone, akLeftTop, {},
             {{"OnIdle", "appeMainIdle"}, {"OnException", "appeMainException"}}},
            {"TFormStorage", "FormStorage", "", 0, 0, 0, 0, alNone, akLeftTop,
             {{"IniSection", "Corvane"}, {"Options", "[fpPosition]"}}, {{"OnRestorePlacement", "FormStorageRestorePlacement"}}},
            {"TMRUManager", "mruMenus", "", 0, 0, 0, 0, alNone, akLeftTop,
             {{"Capacity", "5"}, {"IniStorage", "FormStorage"}, {"AccelDelimiter", "adSpace"}}, {}},
            {"TMRUManager", "mruIcons", "", 0, 0, 0, 0, alNone, akLeftTop,
             {{"Capacity", "30"}, {"IniStorage", "FormStorage"}, {"AccelDelimiter", "adSpace"}}, {}},
        }};
    for (const TActionRow& Row : ActionRows) {
      TLayoutComponent C{"TAction", Row.Name, "", 0, 0, 0, 0, alNone, akLeftTop,
                         {{"ActionList", "alMain"}, {"Caption", Row.Caption}, {"Category", Row.Category}}, {}};
      // Each handler name is added only when it is not empty, so a row with "" gets no event of
      // that kind.
      if (*Row.OnExecute) C.Events.push_back({"OnExecute", Row.OnExecute});
      if (*Row.OnUpdate) C.Events.push_back({"OnUpdate", Row.OnUpdate});
      L.Components.push_back(std::move(C));
    }
    TfrmMain::AddStaticCleanupLayout(L);
    AddMenuPagesLayout(L);
    return L;
  }();
  return Layout;
}

// Date and time in the user's short formats, joined by one space. The buffers start zeroed, so a
// call that fails leaves its part empty rather than unterminated.
std::string ShortDateTime() {
  char Date[128] = {}, Time[128] = {};
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, Date, sizeof(Date));
  GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, Time, sizeof(Time));
  return std::string(Date) + " " + Time;
}

// Looks a component up by name and casts it to T; the result is null when the found component is
// not a T.
template <class T>
T* Find(TComponent* Root, const char* Name) {
  return dynamic_cast<T*>(Root->FindComponent(Name));
}

}  // namespace

// Any index outside 0..3 (for example -1, meaning no page) gives the empty description.
const char* PageDescription(int Index) {
  return Index >= 0 && Index < 4 ? PageDescriptions[Index] : "";
}

// Adds a full stop when the last byte sorts above '.'. "Access denied" becomes "Access denied.",
// while "Done." and "Failed!" stay unchanged because '.' and '!' do not sort above '.'. The
// unsigned cast makes bytes above 127 count as high, so they get the stop too. An empty message
// stays empty.
std::string ErrorDisplayText(const std::string& Message) {
  if (!Message.empty() && static_cast<unsigned char>(Message.back()) > static_cast<unsigned char>('.')) return Message + ".";
  return Message;
}

namespace {

// The message box's font, as the system gives it to boxes.
HFONT MessageFont() {
  // The caller owns the font and must delete it; nullptr comes back when the metrics cannot be
  // read.
  NONCLIENTMETRICSA Metrics{};
  Metrics.cbSize = sizeof(Metrics);
  if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0)) return nullptr;
  return CreateFontIndirectA(&Metrics.lfMessageFont);
}

// Splits on "\r\n" only. An empty text gives one empty line, and "a\r\n" gives {"a", ""}, so every
// line break adds one line.
std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> Lines;
  size_t Begin = 0;
  for (;;) {
    const size_t End = Text.find("\r\n", Begin);
    Lines.push_back(Text.substr(Begin, End == std::string::npos ? std::string::npos : End - Begin));
    if (End == std::string::npos) return Lines;
    Begin = End + 2;
  }
}

// The height of Line in the message font wrapped at Width pixels (one row for an empty line). A word
// wider than MaxWidth would widen the box past the screen: such a line counts as too tall for any box.
int WrappedHeight(const std::string& Line, int Width, int MaxWidth = INT_MAX) {
  // Measures on the screen's DC. The font is selected only when it could be made; otherwise the
  // DC's default font is measured.
  HDC DC = GetDC(nullptr);
  HFONT Font = MessageFont();
  HGDIOBJ Old = Font ? SelectObject(DC, Font) : nullptr;
  RECT R{0, 0, Width, 0};
  // An empty line is measured as a single space so that it still counts as one row.
  const std::string Text = Line.empty() ? std::string(" ") : Line;
  // DT_CALCRECT draws nothing: it sets R.bottom to the wrapped height and R.right to the widest
  // row, which may pass Width when a single word is longer than Width.
  DrawTextA(DC, Text.c_str(), static_cast<int>(Text.size()), &R,
            DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
  if (Old) SelectObject(DC, Old);
  if (Font) DeleteObject(Font);
  ReleaseDC(nullptr, DC);
  // 1 << 20 pixels is taller than any real MaxHeight or eight-row limit, so callers cut such a
  // line or show fewer frames.
  if (R.right > MaxWidth) return 1 << 20;
  return static_cast<int>(R.bottom - R.top);
}

// The horizontal dialog base unit of the boxes' dialog font ("MS Shell Dlg", 8 points).
int BoxDialogUnitX() {
  // The font height is minus the pixel size of 8 points: at 96 dpi MulDiv(8, 96, 72) is 11, which
  // requests an 11-pixel character height.
  HDC DC = GetDC(nullptr);
  HFONT Font = CreateFontA(-MulDiv(8, GetDeviceCaps(DC, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                           0, 0, 0, 0, "MS Shell Dlg");
  HGDIOBJ Old = SelectObject(DC, Font);
  SIZE Size{};
  GetTextExtentPoint32A(DC, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &Size);
  SelectObject(DC, Old);
  DeleteObject(Font);
  ReleaseDC(nullptr, DC);
  // Average character width is the 52-letter extent divided by 52, rounded: an extent of 312 gives
  // 312 / 26 = 12, then (12 + 1) / 2 = 6. The result is never below 1.
  return std::max(1, static_cast<int>((Size.cx / 26 + 1) / 2));
}

// Each line that would wrap to more than eight rows cut to the longest start that fits them with "...".
std::string CutTallLines(const TErrorBoxRoom& Box, const std::string& Text) {
  // Limit in pixels: with a LineHeight of 13 a line may wrap to at most 104 pixels.
  const int Rows = 8 * Box.LineHeight;
  std::string Result;
  const std::vector<std::string> Lines = SplitLines(Text);
  for (size_t I = 0; I < Lines.size(); ++I) {
    std::string Line = Lines[I];
    if (Box.Height(Line) > Rows) {
      // Eight rows hold no more characters than the screen has pixels across each: the search
      // measures no longer start than that.
      size_t Low = 0, High = std::min(Line.size(), static_cast<size_t>(8 * std::max(1, GetSystemMetrics(SM_CXSCREEN))));
      while (Low < High) {
        // The upper middle makes Low = Mid always move forward (Low 3, High 4 tries 4); a lower
        // middle would repeat 3 forever. The search keeps the longest prefix whose wrapped text
        // with "..." fits the eight rows.
        const size_t Mid = (Low + High + 1) / 2;
        if (Box.Height(Line.substr(0, Mid) + "...") <= Rows)
          Low = Mid;
        else
          High = Mid - 1;
      }
      // The cut is by bytes, and the "..." marks that the line was shortened.
      Line = Line.substr(0, Low) + "...";
    }
    // Lines are joined again with "\r\n" before each line but the first, keeping the line
    // structure of the input.
    Result += (I ? "\r\n" : "") + Line;
  }
  return Result;
}

// Total height of the text, with each "\r\n" line wrapped and measured on its own.
int TextHeight(const TErrorBoxRoom& Box, const std::string& Text) {
  int Height = 0;
  for (const std::string& Line : SplitLines(Text)) Height += Box.Height(Line);
  return Height;
}

}  // namespace

TErrorBoxRoom ErrorBoxRoom() {
  TErrorBoxRoom Box;
  // Full screen size is the fallback when the work area cannot be read.
  RECT Work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &Work, 0);
  // A box wraps its text at the width of its text field, 176 dialog units; a tenth less for safety.
  const int Wrap = MulDiv(176, BoxDialogUnitX(), 4) * 9 / 10;
  Box.WrapWidth = Wrap;
  // One row of the message font, never less than 1 pixel, so row limits and divisions never reach
  // zero.
  Box.LineHeight = std::max(1, WrappedHeight("", Wrap));
  // Above and below the text: the caption, the frame, the margins and the button row, counted generously.
  const int Chrome = GetSystemMetrics(SM_CYCAPTION) + 4 * GetSystemMetrics(SM_CYFIXEDFRAME) + 4 * Box.LineHeight + 48;
  // At least one line of room even on a very small work area.
  Box.MaxHeight = std::max(Box.LineHeight, static_cast<int>(Work.bottom - Work.top) - Chrome);
  // The widest text a box on this screen can hold: the work area less its frame and margins.
  const int MaxWidth = static_cast<int>(Work.right - Work.left) - 4 * GetSystemMetrics(SM_CXFIXEDFRAME) - 100;
  // Captures Wrap and MaxWidth by value, so the returned room can be used long after this call.
  Box.Height = [Wrap, MaxWidth](const std::string& Line) { return WrappedHeight(Line, Wrap, MaxWidth); };
  return Box;
}

// Compose builds the whole box text for a given number of shown frames; it is called several
// times, so it must give the same text for the same count.
std::string FitErrorBoxText(const TErrorBoxRoom& Box, const std::function<std::string(int ShownFrames)>& Compose) {
  // INT_MAX asks for every frame; over-tall lines are cut before anything is measured.
  const std::string All = CutTallLines(Box, Compose(INT_MAX));
  if (TextHeight(Box, All) <= Box.MaxHeight) return All;
  // The most frames that fit (fewer frames never make the text taller).
  int Low = 0, High = static_cast<int>(SplitLines(All).size());
  while (Low < High) {
    const int Mid = (Low + High + 1) / 2;
    if (TextHeight(Box, CutTallLines(Box, Compose(Mid))) <= Box.MaxHeight)
      Low = Mid;
    else
      High = Mid - 1;
  }
  // Low can end at 0, and that text is returned even when it is still taller than MaxHeight.
  return CutTallLines(Box, Compose(Low));
}

// The component classes and handler names that the layout refers to by string are registered here,
// before InitLayout is given the layout. Each name passed to RegisterHandler matches an event name
// in MainLayout or ActionRows.
TfrmMain::TfrmMain(TComponent* AOwner) : TForm(AOwner) {
  SetName("frmMain");
  RegisterComponentClass(TGradientPanel::StaticClassInfo());
  RegisterComponentClass(TFormStorage::StaticClassInfo());
  RegisterComponentClass(TMRUManager::StaticClassInfo());
  RegisterComponentClass(THoverLabel::StaticClassInfo());
  RegisterComponentClass(TRxSpeedButton::StaticClassInfo());
  RegisterComponentClass(TAdvTreeView::StaticClassInfo());
  RegisterComponentClass(TFilenameEdit::StaticClassInfo());
  RegisterComponentClass(TFileTypeComboBox::StaticClassInfo());
  RegisterHandler(this, "FormCreate", &TfrmMain::FormCreate);
  RegisterHandler(this, "FormDestroy", &TfrmMain::FormDestroy);
  RegisterHandler(this, "FormCloseQuery", &TfrmMain::FormCloseQuery);
  RegisterHandler(this, "FormKeyUp", &TfrmMain::FormKeyUp);
  RegisterHandler(this, "FormStorageRestorePlacement", &TfrmMain::FormStorageRestorePlacement);
  RegisterHandler(this, "appeMainIdle", &TfrmMain::appeMainIdle);
  RegisterHandler(this, "appeMainException", &TfrmMain::appeMainException);
  RegisterHandler(this, "pgcMainChange", &TfrmMain::pgcMainChange);
  RegisterHandler(this, "TabSheet2Show", &TfrmMain::TabSheet2Show);
  RegisterHandler(this, "tshtStaticMenusShow", &TfrmMain::tshtStaticMenusShow);
  RegisterHandler(this, "tshtActiveXMenusShow", &TfrmMain::tshtActiveXMenusShow);
  RegisterHandler(this, "btnOkClick", &TfrmMain::btnOkClick);
  RegisterHandler(this, "btnCancelClick", &TfrmMain::btnCancelClick);
  RegisterHandler(this, "actApplyExecute", &TfrmMain::actApplyExecute);
  RegisterHandler(this, "actApplyUpdate", &TfrmMain::actApplyUpdate);
  RegisterHandler(this, "chkShellExtClick", &TfrmMain::chkShellExtClick);
  RegisterHandler(this, "actRegistryBugsUpdate", &TfrmMain::actRegistryBugsUpdate);
  RegisterHandler(this, "actRegistryBugsExecute", &TfrmMain::actRegistryBugsExecute);
  RegisterHandler(this, "actQuickHintExecute", &TfrmMain::actQuickHintExecute);
  RegisterHandler(this, "actFileTypesRefreshExecute", &TfrmMain::actFileTypesRefreshExecute);
  RegisterHandler(this, "OnAlwaysEnabled", &TfrmMain::OnAlwaysEnabled);
  RegisterHandler(this, "pmHintPopup", &TfrmMain::pmHintPopup);
  RegisterHandler(this, "pgcMainDragOver", &TfrmMain::pgcMainDragOver);
  RegisterMenuPagesHandlers(this);
  RegisterHandler(this, "actAboutExecute", &TfrmMain::actAboutExecute);
  RegisterStaticCleanupHandlers();
  // The file-type list is made before the layout's OnCreate scans with it.
  FileTypes = new TFileTypeList(this);
  FileTypes->SetName("FileTypes");
  // The callbacks capture this, so they assume the file-type list, which the form owns, does not
  // outlive the form.
  FileTypes->OnRefreshItem = [this](TObject* Sender, TFileType* Item) { FileTypesRefreshItem(Sender, Item); };
  FileTypes->OnLoadIcon = [this](TObject* Sender, TFileType* Item) { FileTypesLoadIcon(Sender, Item); };
  FileTypes->OnRefresh = [this](TObject* Sender) { FileTypesRefresh(Sender); };
  InitLayout(MainLayout());
}

TfrmMain::~TfrmMain() {
  if (frmMain == this) frmMain = nullptr;
}

// Each of these looks the component up by name on every call; none of them caches it.
TFormStorage* TfrmMain::Storage() { return Find<TFormStorage>(this, "FormStorage"); }
TCheckBox* TfrmMain::ShellExtBox() { return Find<TCheckBox>(this, "chkShellExt"); }
TAction* TfrmMain::Action(const std::string& Name) { return Find<TAction>(this, Name.c_str()); }
std::string TfrmMain::IniFileName() { return Storage()->IniFileName(); }

// ---------------------------------------------------------------------------------------------
// Creation and loading

void TfrmMain::FormCreate(TObject*) {
  // Loading stays true while the form is being set up, so chkShellExtClick ignores the SetChecked
  // below and registers nothing.
  Loading = true;
  Screen->SetCursor(crHourGlass);
  ShowStatus("Preparing application environment");
  SetCaption(ProductTitle);
  ApplySystemFont(this, *CreateMessageFont());
  Storage()->SetIniFileName(IniFileInUse());
  ShellExtBox()->SetChecked(IsShellExtRegistered());
  Find<TPageControl>(this, "pgcMain")->SetActivePageIndex(0);
  // Both menus are built over the same file-type collection, which must exist first because the
  // constructor made FileTypes.
  StaticMenu = new TStaticMenu(FileTypes->FileTypes());
  DynamicMenu = new TDynamicMenu(FileTypes->FileTypes());
  SetupMenuPages();
  auto* pmHint = Find<TPopupMenu>(this, "pmHint");
  auto* QuickHint = new TMenuItem(this);
  QuickHint->SetName("miQuickHint");
  QuickHint->SetAction(Action("actQuickHint"));
  pmHint->Items()->Add(QuickHint);
  // These six controls share the quick-hint popup. pmHintPopup focuses the control under the
  // click, and actQuickHint then hints that control.
  for (const char* Name : {"btnOk", "btnCancel", "btnApply", "chkShellExt", "SpeedButton3", "spbBugs"})
    Find<TControl>(this, Name)->SetPopupMenu(pmHint);
  // Every row's shortcut is set here, including scNone, after the layout has made the actions.
  for (const TActionRow& Row : ActionRows) Action(Row.Name)->SetShortCut(Row.Keys);
  FileTypes->SetImages(Find<TCustomImageList>(this, "ilFileTypes"));
  ShowStatus("Scanning file types");
  // This runs the file-type scan, reporting progress through the three callbacks set in the
  // constructor.
  RefreshFileTypes();
  ShowStatus("Ready to start");
  RecreateImageList(Find<TCustomImageList>(this, "ilRecentIcons"));
  // Loading is cleared before pgcMainChange and UpdateActions, so those handlers run as they do
  // for the user.
  Loading = false;
  SetActiveControl(Find<TWinControl>(this, "tvMenu"));
  pgcMainChange(this);
  // Later cleanup changes refresh the Common category, which holds actApply.
  GetStaticItemsCleanup()->OnChange = [this](TObject* Sender) { OnCleanupModified(Sender); };
  InitCleanupPages();
  UpdateActions();
  Screen->SetCursor(crDefault);
}

// Callbacks are unhooked before the menus are deleted. The pointers are then set to null, so
// IsModified and Save afterwards find no menus.
void TfrmMain::FormDestroy(TObject*) {
  Application->OnHelp = nullptr;
  if (GetStaticItemsCleanup()->OnChange) GetStaticItemsCleanup()->OnChange = nullptr;
  for (TCustomMenu* Menu : {static_cast<TCustomMenu*>(StaticMenu), static_cast<TCustomMenu*>(DynamicMenu)}) {
    if (!Menu) continue;
    Menu->OnChange = nullptr;
    Menu->OnFocusChange = nullptr;
    Menu->OnItemChange = nullptr;
  }
  delete StaticMenu;
  StaticMenu = nullptr;
  delete DynamicMenu;
  DynamicMenu = nullptr;
}

// A null item means no item to report; only pending paint messages are handled, which keeps the
// window drawn during the scan.
void TfrmMain::FileTypesRefreshItem(TObject*, TFileType* Item) {
  if (Item)
    ShowStatus(Format("Analyzing registered file type: %s", {Item->Name()}));
  else
    PumpPaintMessages();
}

void TfrmMain::FileTypesLoadIcon(TObject*, TFileType* Item) {
  if (Item)
    ShowStatus(Format("Loading associated icon for %s", {Item->Name()}));
  else
    PumpPaintMessages();
}

void TfrmMain::FileTypesRefresh(TObject*) { ShowStatus("Ready to load registered file types' icons"); }

// Switching the list off and on again makes it scan the registered file types anew.
void TfrmMain::RefreshFileTypes() {
  FileTypes->SetActive(false);
  FileTypes->SetActive(true);
}

void TfrmMain::FormStorageRestorePlacement(TObject*) {
  // Runs while the stored placement is restored; the menus are loaded from the same ini file here.
  Screen->SetCursor(crHourGlass);
  Loading = true;
  // Its destructor runs on every way out, including the early returns and exceptions: it clears
  // Loading, offers the error log, and restores the cursor. CloseErrorLog's exceptions are caught
  // because an exception leaving a destructor, which is noexcept by default, would end the
  // program.
  struct TDone {
    TfrmMain* Form;
    ~TDone() {
      Form->Loading = false;
      try {
        Form->CloseErrorLog();
      } catch (...) {
        Application->HandleException(Form);
      }
      Screen->SetCursor(crDefault);
    }
  } Done{this};
  TCustomIniFile* Ini = Storage()->GetIniFileObject();
  // Without an ini object nothing is loaded, and the menus stay empty.
  if (!Ini) return;
  // A file that exists but cannot be read is not taken for one without menu items.
  if (auto* Profile = dynamic_cast<TIniFile*>(Ini)) {
    // On a read error the menus are left unloaded and FMenusUnread is set, so Save asks before
    // replacing the file with what the user builds from scratch.
    const DWORD Error = Profile->ReadError();
    if (Error != ERROR_SUCCESS) {
      FMenusUnread = true;
      Application->MessageBox(Format(LoadResString(SIniUnreadable), {IniFileName(), SysErrorMessage(Error)}),
                              Application->Title(), MB_OK | MB_ICONWARNING);
      return;
    }
  }
  // Static items are loaded and logged first, then dynamic items. Both headers go to one log
  // opened on the first error.
  StaticMenu->LoadFromIni(*Ini, "Static Items");
  if (StaticMenu->ErrorLog()->Count() > 0) LogErrors("Static items error log:", *StaticMenu->ErrorLog());
  if (TTreeNode* Selected = Find<TTreeView>(this, "tvMenu")->Selected()) Selected->MakeVisible();
  DynamicMenu->LoadFromIni(*Ini, "Dynamic Items");
  if (DynamicMenu->ErrorLog()->Count() > 0) LogErrors("Dynamic items error log:", *DynamicMenu->ErrorLog());
  auto* XTree = Find<TTreeView>(this, "tvXMenu");
  // The submenu tree is shown fully expanded, then the selected node is scrolled into view.
  XTree->FullExpand();
  if (TTreeNode* Selected = XTree->Selected()) Selected->MakeVisible();
}

// ---------------------------------------------------------------------------------------------
// Load-error log

void TfrmMain::LogErrors(const std::string& Header, const TStrings& Lines) {
  // After one failure nothing more is logged until CloseErrorLog clears the flag at the end of the
  // load.
  if (FErrorLogFailed) return;
  try {
    OpenErrorLog();
    AppendErrorLog(Header);
    for (int I = 0; I < Lines.Count(); ++I) AppendErrorLog(Lines.Get(I));
  } catch (...) {
    // Shown once; the menus go on loading.
    FErrorLogFailed = true;
    // The stream is dropped, so AppendErrorLog writes nothing and CloseErrorLog offers no log.
    FErrorLog.reset();
    Application->HandleException(this);
  }
}

void TfrmMain::OpenErrorLog() {
  // The file is made on the first error of a load only; later calls add to the open stream.
  if (FErrorLog) return;
  FErrorLogPath = ProgramFolder() + "log.txt";
  FErrorLog = std::make_unique<TFileStream>(FErrorLogPath, fmCreate);
  AppendErrorLog(Format("Error log created: %s", {ShortDateTime()}));
}

void TfrmMain::AppendErrorLog(const std::string& Text) {
  // Every entry ends with "\r\n"; without an open log it writes nothing.
  if (FErrorLog) WriteStringToStream(*FErrorLog, Text + "\r\n");
}

void TfrmMain::CloseErrorLog() {
  // Resets the failure flag so the next load may log again, even when no log was opened.
  FErrorLogFailed = false;
  if (!FErrorLog) return;
  // The stream is destroyed before the user is offered the file, so the viewer opens a closed
  // file.
  FErrorLog.reset();
  if (Application->MessageBox("There were some errors while loading menu items. Error log saved to \"log.txt\".\r\n"
                              "Do you want to view the error log?\r\n\r\n"
                              "\x95 Click \"Yes\" to view the error log;\r\n"
                              "\x95 Click \"No\" to continue loading.",
                              Application->Title(), MB_YESNO | MB_ICONQUESTION) == IDYES)
    OpenLink(FErrorLogPath);
}

// ---------------------------------------------------------------------------------------------
// Saving and closing

bool TfrmMain::IsModified() {
  // Each null check lets this run before the menus or the dynamic-cleanup form exist, and after
  // FormDestroy.
  return (StaticMenu && StaticMenu->Modified()) || (DynamicMenu && DynamicMenu->Modified()) ||
         GetStaticItemsCleanup()->Modified() || (frmDynamicCleanup && frmDynamicCleanup->GetModified());
}

bool TfrmMain::IsExtensionEnabled() { return ShellExtBox()->Checked(); }

void TfrmMain::ShowFoundShellExtState() {
  // The previous value is restored rather than false, so this also works while FormCreate is still
  // loading.
  const bool Saved = Loading;
  Loading = true;
  ShellExtBox()->SetChecked(IsShellExtRegistered());
  Loading = Saved;
}

void TfrmMain::RegisterShellExt(bool Register) {
  // On failure the checkbox is set to the state actually found in the registry before the error
  // goes on to the caller.
  try {
    RegisterServer(ProgramFolder() + "Vellisk.DLL", Register ? raRegister : raUnregister);
  } catch (...) {
    ShowFoundShellExtState();
    throw;
  }
}

bool TfrmMain::Save() {
  // Its destructor refreshes the Apply action on every way out, whether Save saves, declines or
  // throws.
  struct TUpdateApply {
    TfrmMain* Form;
    ~TUpdateApply() {
      if (TAction* Apply = Form->Action("actApply")) Apply->Update();
    }
  } UpdateApply{this};
  // Only when the ini could not be read and a menu changed: any answer but Yes saves nothing and
  // returns false.
  if (FMenusUnread && (StaticMenu->Modified() || DynamicMenu->Modified()) &&
      Application->MessageBox(Format(LoadResString(SIniReplaceQuestion), {IniFileName()}), Application->Title(),
                              MB_YESNO | MB_ICONQUESTION) != IDYES)
    return false;
  // The static menu is written first. If it throws, the dynamic menu and both cleanups are not
  // saved in this call.
  if (StaticMenu->Modified()) {
    try {
      TCorvIniFile Ini(IniFileName());
      try {
        StaticMenu->SaveToIni(Ini, "Static Items");  // writes the file, or puts the keys back
      } catch (...) {
        Ini.Clear();  // the section changed in memory is not written when the object goes
        throw;
      }
    } catch (...) {
      StaticMenu->SetModified(true);  // the section was not written: the next Apply writes it
      throw;
    }
  }
  if (DynamicMenu->Modified()) {
    const bool Enabled = IsExtensionEnabled();
    // The shell extension is unregistered while its section is rewritten and registered again once
    // the write has succeeded.
    if (Enabled) RegisterShellExt(false);
    try {
      TCorvIniFile Ini(IniFileName());
      DynamicMenu->SaveToIni(Ini, "Dynamic Items");
      Ini.UpdateFile();
    } catch (...) {
      DynamicMenu->SetModified(true);
      // The extension comes back also when the write failed; the write's error is the one shown.
      if (Enabled) {
        try {
          RegisterShellExt(true);
        } catch (...) {
        }
      }
      throw;
    }
    if (Enabled) RegisterShellExt(true);
  }
  // The cleanups are applied last, after both menus have been written.
  if (frmDynamicCleanup && frmDynamicCleanup->GetModified()) frmDynamicCleanup->Apply();
  if (GetStaticItemsCleanup()->Modified()) GetStaticItemsCleanup()->Apply();
  return true;
}

// Save's result is not used here; an exception goes on to the application's handler and
// appeMainException.
void TfrmMain::actApplyExecute(TObject*) { Save(); }

void TfrmMain::actApplyUpdate(TObject*) {
  const bool Modified = IsModified();
  Action("actApply")->SetEnabled(Modified);
  Find<TControl>(this, "btnApply")->SetEnabled(Modified);
}

// The form closes only when Save returns true. A declined replace question or an exception leaves
// it open.
void TfrmMain::btnOkClick(TObject*) {
  if (Save()) Close();
}

void TfrmMain::btnCancelClick(TObject*) { Close(); }

void TfrmMain::FormCloseQuery(TObject*, bool& CanClose) {
  // Without changes the form closes without asking.
  if (!IsModified()) return;
  switch (Application->MessageBox(
      "Changes to menu items were made. Do you want to apply them before exit?\r\n\r\n"
      "\x95 Select \"Yes\" to apply changes before exit,\r\n"
      "\x95 Select \"No\" to discard changes, or\r\n"
      "\x95 Select \"Cancel\" to continue your work with Corvane.",
      Application->Title(), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
      try {
        if (!Save()) CanClose = false;
      } catch (...) {
        CanClose = false;
        Application->HandleException(this);
      }
      break;
    case IDNO: break;
    // Cancel, and any other answer, keeps the form open.
    default: CanClose = false;
  }
}

void TfrmMain::chkShellExtClick(TObject*) {
  // Ignored while Loading, so setting the box from code registers nothing.
  if (Loading) return;
  // The ActiveX actions are refreshed on every way out, including when registration throws.
  struct TUpdate {
    TfrmMain* Form;
    ~TUpdate() { Form->UpdateActions("ActiveX"); }
  } Update{this};
  const bool Checked = ShellExtBox()->Checked();
  // The warning is shown only when the box is being checked, before the extension is registered.
  if (Checked)
    Application->MessageBox(LoadResString(SShellExtUnmarkWarning), Application->Title(), MB_OK | MB_ICONEXCLAMATION);
  RegisterShellExt(Checked);
}

// ---------------------------------------------------------------------------------------------
// Pages and window-wide helpers

void TfrmMain::pgcMainChange(TObject*) {
  // The label's width follows the form's width less 160 pixels, and its text is the new page's
  // description.
  auto* Descr = Find<TControl>(this, "lblTabDescr");
  Descr->SetWidth(Width() - 160);
  Descr->SetCaption(PageDescription(Find<TPageControl>(this, "pgcMain")->ActivePageIndex()));
  UpdateActions();
}

// Left empty: the event is wired in the layout but does nothing.
void TfrmMain::pgcMainDragOver(TObject*, TObject*, int, int, TDragState, bool&) {}

// On every idle pass the Static and ActiveX actions are refreshed; Common actions are refreshed by
// the events that change them.
void TfrmMain::appeMainIdle(TObject*, bool&) {
  UpdateActions("Static");
  UpdateActions("ActiveX");
}

void TfrmMain::appeMainException(TObject*, Exception& E) {
  // The box starts with the message, given a closing full stop by ErrorDisplayText.
  std::string Text = ErrorDisplayText(E.Message());
  // Without an exception manager (crash reporting not started) the message alone.
  if (ThxExceptionManager* Manager = GetExceptionManager()) {
    // A reportable exception was dumped when raised; any other is dumped now.
    TclStackFrames* Frames = Manager->DumpCurrentException(true);
    const std::string Head = Text;
    // Each call composes the message with at most ShownFrames of the dumped frames and the last
    // dump file. FitErrorBoxText picks the most frames whose text fits the screen.
    Text = FitErrorBoxText(ErrorBoxRoom(), [&](int ShownFrames) {
      return Head + "\r\n" + ThxExceptionManager::FormatErrorMessage(E, Frames, Manager->LastDumpFile(), ShownFrames);
    });
  } else {
    // The message alone still passes through the fitting, so an over-tall line is cut.
    Text = FitErrorBoxText(ErrorBoxRoom(), [&](int) { return Text; });
  }
  Application->MessageBox(Text, Application->Title(), MB_OK | MB_ICONSTOP);
}

void TfrmMain::UpdateActions(const std::string& Category) {
  // An empty Category updates every action in alMain; a missing list updates none.
  auto* List = Find<TCustomActionList>(this, "alMain");
  if (!List) return;
  for (int I = 0; I < List->ActionCount(); ++I) {
    TAction* A = List->Actions(I);
    if (Category.empty() || A->Category == Category) A->Update();
  }
}

void TfrmMain::SetActionShortCut(TWinControl* Tree, TAction* Action, TShortCut Value, TControl* Button) {
  // Tree label editing is found by asking the tree for its edit control; a tree without a window
  // handle is never editing.
  const bool Editing = Tree && Tree->HandleAllocated() && SendMessageA(Tree->Handle(), TVM_GETEDITCONTROL, 0, 0) != 0;
  const bool InEdit = dynamic_cast<TCustomEdit*>(ActiveControl()) != nullptr;
  // While text is being edited the shortcut is removed, so a key such as Delete or F2 reaches the
  // editor and does not run the action.
  Action->SetShortCut(Editing || InEdit ? scNone : Value);
  // The optional button follows the action's enabled state.
  if (Button) Button->SetEnabled(Action->Enabled());
}

void TfrmMain::OnCleanupModified(TObject*) { UpdateActions("Common"); }

// The update handler for actions that stay usable at all times, such as About and Refresh.
void TfrmMain::OnAlwaysEnabled(TObject* Sender) {
  if (auto* A = dynamic_cast<TAction*>(Sender)) A->SetEnabled(true);
}

// Lowers the bevel of the panel holding the control that gains focus; On3DExit takes it away
// again.
void TfrmMain::On3DEnter(TObject* Sender) {
  if (auto* C = dynamic_cast<TControl*>(Sender))
    if (auto* Panel = dynamic_cast<TPanel*>(C->Parent())) Panel->SetBevelOuter(bvLowered);
}

void TfrmMain::On3DExit(TObject* Sender) {
  if (auto* C = dynamic_cast<TControl*>(Sender))
    if (auto* Panel = dynamic_cast<TPanel*>(C->Parent())) Panel->SetBevelOuter(bvNone);
}

void TfrmMain::OnLabelClick(TObject* Sender) {
  // A label without a focus control, or one that cannot take focus, does nothing. An edit also
  // gets its text selected.
  auto* Label = dynamic_cast<TLabel*>(Sender);
  TWinControl* Target = Label ? Label->FocusControl() : nullptr;
  if (!Target || !Target->CanFocus()) return;
  SetActiveControl(Target);
  if (auto* Edit = dynamic_cast<TCustomEdit*>(Target)) Edit->SelectAll();
}

void TfrmMain::pmHintPopup(TObject* Sender) {
  auto* Menu = dynamic_cast<TPopupMenu*>(Sender);
  // Nothing is focused when the popup point is (-1,-1).
  if (!Menu || (Menu->PopupPoint.x == -1 && Menu->PopupPoint.y == -1)) return;
  // Focuses the control under the popup point so that actQuickHint, which hints the active
  // control, describes it.
  if (auto* Control = dynamic_cast<TWinControl*>(FindDragTarget(Menu->PopupPoint, false)))
    if (Control->CanFocus()) SetActiveControl(Control);
}

void TfrmMain::FormKeyUp(TObject*, WORD& Key, TShiftState Shift) {
  // Plain F1 only; with Shift, Ctrl or Alt held the key is ignored.
  if (Key == VK_F1 && (Shift & (ssShift | ssCtrl | ssAlt)) == 0) ShowQuickHint(ActiveControl());
}

void TfrmMain::actQuickHintExecute(TObject*) { ShowQuickHint(ActiveControl()); }

void TfrmMain::actRegistryBugsUpdate(TObject*) {
  // The registry-bugs button is visible, and the action enabled, only while the file-type scan has
  // recorded errors.
  const bool Found = FileTypes->Errors()->Count() > 0;
  Action("actRegistryBugs")->SetEnabled(Found);
  Find<TControl>(this, "spbBugs")->SetVisible(Found);
}

void TfrmMain::actFileTypesRefreshExecute(TObject*) {
  // After rescanning, the static cleanup is reset and its items are listed again against the new
  // file types.
  RefreshFileTypes();
  GetStaticItemsCleanup()->Reset();
  RefreshCleanupItems();
}

// ---------------------------------------------------------------------------------------------
// Dialogs

void TfrmMain::actAboutExecute(TObject*) { ShowAbout(FileTypes); }
