// The "Static Items" and "Submenu Items" pages in process: a fixture INI with two categories, a
// submenu, a separator, an inactive item and an item with a PNG icon; the trees are read back
// with TVM_GETITEM and driven with posted keys and mouse messages.
#include "application/AppPaths.h"
#include "application/Main.h"
#include "application/SelectIcon.h"
#include "classlib/core/PngImage.h"
#include "classlib/core/SysUtils.h"
#include "classlib/gui/ComCtrls.h"
#include "classlib/gui/Dialogs.h"
#include "classlib/gui/Menus.h"
#include "classlib/gui/StdCtrls.h"
#include "controls/AdvCursors.h"
#include "controls/FileTypeView.h"
#include "controls/MRUList.h"
#include "controls/NodeUtils.h"
#include "controls/ToolEdit.h"
#include "model/CorvIniFile.h"
#include "model/DynamicMenu.h"
#include "model/StaticItemsCleanup.h"
#include "model/StaticMenu.h"
#include "model/Utils.h"
#include "tests/app/Modal.h"
#include "tests/support/ButtonFace.h"
#include "tests/shellext/MenuHost.h"
#include "tests/support/Files.h"
#include "tests/support/Gui.h"
#include "tests/support/ShellDrop.h"
#include "tests/support/TreeDrag.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

// A 16-by-16 .ico of one opaque colour (32 bits, all of the AND mask clear).
void WriteIcon(const std::string& FileName, COLORREF Colour) {
  // Size is the icon's width and height in pixels; every header field and both pixel loops below
  // are derived from it, so changing it keeps the file consistent.
  const int Size = 16;
  std::string Data;
  // Put appends Value in little-endian order, lowest byte first, using exactly Bytes bytes; for
  // example Put(22, 4) appends 0x16, 0, 0, 0 and Put(1, 2) appends 1, 0.
  auto Put = [&Data](uint32_t Value, int Bytes) {
    for (int I = 0; I < Bytes; ++I) Data += static_cast<char>((Value >> (8 * I)) & 0xFF);
  };
  // The image block is a 40-byte header, 16*16 colour pixels of 4 bytes, and 16 mask rows of 4
  // bytes each (16 one-bit pixels padded to a 4-byte row): 40 + 1024 + 64 = 1128 bytes.
  const uint32_t ImageBytes = 40 + Size * Size * 4 + Size * 4;
  // Reserved word 0, resource type 1 for an icon, and a count of one image.
  Put(0, 2), Put(1, 2), Put(1, 2);                                    // ICONDIR
  // The single directory entry: width, height, no palette, reserved byte, one plane, 32 bits per
  // pixel, the image size, and offset 22 (6 directory bytes plus this 16-byte entry), where the
  // image starts.
  Put(Size, 1), Put(Size, 1), Put(0, 1), Put(0, 1), Put(1, 2), Put(32, 2), Put(ImageBytes, 4), Put(22, 4);
  // The height field is twice the icon's height because an icon bitmap counts the colour rows and
  // the mask rows together.
  Put(40, 4), Put(Size, 4), Put(Size * 2, 4), Put(1, 2), Put(32, 2);  // BITMAPINFOHEADER
  // Compression, image size, both resolutions and both colour counts are all zero.
  for (int I = 0; I < 6; ++I) Put(0, 4);
  // Each pixel goes out as one little-endian 32-bit value, so the bytes land as blue, green, red,
  // alpha; RGB(0, 0, 255) becomes 0xFF0000FF, and the 0xFF alpha byte makes it opaque.
  const uint32_t Pixel = 0xFF000000u | (GetRValue(Colour) << 16) | (GetGValue(Colour) << 8) | GetBValue(Colour);
  for (int I = 0; I < Size * Size; ++I) Put(Pixel, 4);
  // The AND mask: 16 rows of four zero bytes, so no pixel is marked transparent.
  for (int I = 0; I < Size; ++I) Put(0, 4);
  WriteBytes(FileName, Data);
}

// Returns the folder of the running test executable; callers append helper file names directly to
// the result.
std::string ModuleFolder() {
  char Path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, Path, MAX_PATH);
  return ExtractFilePath(Path);
}

// Creates or opens Root\Path and stores Value as its default string, including the terminating
// zero (size + 1). A failed create stops only this helper through ASSERT; the caller keeps
// running.
void SetKeyValue(HKEY Root, const std::string& Path, const std::string& Value) {
  HKEY Key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(Root, Path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &Key, nullptr), ERROR_SUCCESS);
  RegSetValueExA(Key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()), static_cast<DWORD>(Value.size() + 1));
  RegCloseKey(Key);
}

// A global gtest environment that registers a file type before the first test and removes it after
// the last. The .corvpage extension maps to a class whose description and DefaultIcon the pages
// display.
class TPageFileType : public ::testing::Environment {
public:
  void SetUp() override {
    SetKeyValue(HKEY_CLASSES_ROOT, ".corvpage", "corvpagefile");
    SetKeyValue(HKEY_CLASSES_ROOT, "corvpagefile", "Corvane page file");
    // Its icon: a library's first one, filled with one colour (TypeIconColour).
    SetKeyValue(HKEY_CLASSES_ROOT, "corvpagefile\\DefaultIcon", ModuleFolder() + "app_icons_1.dll,0");
    // The text files' type, named by its extension as Windows has it.
    HKEY Key = nullptr;
    // MadeTxt is true only when .txt could not be opened, so TearDown deletes the .txt key only
    // when this environment created it. Key stays null on failure, which is why the close is
    // guarded.
    MadeTxt = RegOpenKeyExA(HKEY_CLASSES_ROOT, ".txt", 0, KEY_READ, &Key) != ERROR_SUCCESS;
    if (Key) RegCloseKey(Key);
    // The fixture INI's dynamic categories use txtfile, so .txt must resolve to that class.
    if (MadeTxt) SetKeyValue(HKEY_CLASSES_ROOT, ".txt", "txtfile");
  }
  void TearDown() override {
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ".corvpage");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "corvpagefile");
    if (MadeTxt) RegDeleteTreeA(HKEY_CLASSES_ROOT, ".txt");
  }
  bool MadeTxt = false;
};
// Registered during static initialisation; gtest takes ownership of the environment and calls its
// SetUp before any test runs.
const auto* const PageFileType = ::testing::AddGlobalTestEnvironment(new TPageFileType);
// The colour of the page type's icon (icon 0 of the icon libraries, tests/app/icons).
const COLORREF TypeIconColour = RGB(40, 200, 90);

// One node as the view holds it.
struct TViewNode {
  // The tree-view handle of the node, which later calls pass back to TVM_GETNEXTITEM and
  // TVM_SELECTITEM.
  HTREEITEM Id;
  std::string Text;
  int Image;
  bool Expanded, Selected;
  // The item's lParam. The tests cast it to the TTreeNode whose Data() is the model item.
  LPARAM Param;
};

// Reads a node with one TVM_GETITEM call that fetches text, image, state and lParam. Text longer
// than 259 characters is cut to fit the buffer.
TViewNode ReadNode(HWND Tree, HTREEITEM Item) {
  char Text[260] = {};
  TVITEMA I{};
  I.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_STATE | TVIF_PARAM;
  I.hItem = Item;
  I.pszText = Text;
  I.cchTextMax = sizeof(Text);
  // Only the expanded and selected bits are requested, so those are the only state bits the result
  // reports.
  I.stateMask = TVIS_EXPANDED | TVIS_SELECTED;
  SendMessageA(Tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&I));
  return {Item, Text, I.iImage, (I.state & TVIS_EXPANDED) != 0, (I.state & TVIS_SELECTED) != 0, I.lParam};
}

// Returns null when no item exists in the Code direction; ReadTree's loops rely on that to stop.
HTREEITEM Next(HWND Tree, HTREEITEM Item, UINT Code) {
  return reinterpret_cast<HTREEITEM>(SendMessageA(Tree, TVM_GETNEXTITEM, Code, reinterpret_cast<LPARAM>(Item)));
}

// Every node in depth-first order, with its depth.
std::vector<std::pair<int, TViewNode>> ReadTree(HWND Tree) {
  std::vector<std::pair<int, TViewNode>> Result;
  // Lists each sibling, then descends into its first child before moving to the next sibling. This
  // covers every child the view holds, including children of collapsed nodes.
  std::function<void(HTREEITEM, int)> Walk = [&](HTREEITEM Item, int Depth) {
    for (; Item; Item = Next(Tree, Item, TVGN_NEXT)) {
      Result.push_back({Depth, ReadNode(Tree, Item)});
      Walk(Next(Tree, Item, TVGN_CHILD), Depth + 1);
    }
  };
  // With TVGN_ROOT the item argument is ignored and the first top-level node is returned;
  // top-level nodes get depth 0.
  Walk(Next(Tree, nullptr, TVGN_ROOT), 0);
  return Result;
}

// The model in the same order: depth and text.
std::vector<std::pair<int, std::string>> ReadModel(TTreeItems* Items) {
  std::vector<std::pair<int, std::string>> Result;
  // Walks in the same depth-first order as ReadTree, so a tree and its model can be compared
  // element by element.
  std::function<void(TTreeItems*, int)> Walk = [&](TTreeItems* C, int Depth) {
    for (int I = 0; I < C->Count(); ++I) {
      TTreeItem* Item = C->GetItem(I);
      // A category contributes its file type's caption. Any other item is taken to be a
      // TCustomMenuItem, since the cast result is used without a check.
      if (auto* Category = dynamic_cast<TCustomFileTypeCategory*>(Item))
        Result.push_back({Depth, Category->GetFileTypeCaption()});
      else
        Result.push_back({Depth, dynamic_cast<TCustomMenuItem*>(Item)->Caption()});
      Walk(Item->Items(), Depth + 1);
    }
  };
  Walk(Items, 0);
  return Result;
}

// Keeps only depth and text, which makes the result directly comparable with ReadModel.
std::vector<std::pair<int, std::string>> TreeTexts(HWND Tree) {
  std::vector<std::pair<int, std::string>> Result;
  for (const auto& [Depth, Node] : ReadTree(Tree)) Result.push_back({Depth, Node.Text});
  return Result;
}

// The lines of section Section of an INI text.
std::vector<std::string> SectionLines(const std::string& Text, const std::string& Section) {
  std::vector<std::string> Lines;
  bool Inside = false;
  size_t Begin = 0;
  // Splits on '\n' and drops a trailing '\r', so CRLF text works. For "[A]\r\nx=1\r\n[B]\r\ny=2"
  // with Section "B", only "y=2" is returned. Empty lines inside the section are kept.
  while (Begin < Text.size()) {
    size_t End = Text.find('\n', Begin);
    if (End == std::string::npos) End = Text.size();
    std::string Line = Text.substr(Begin, End - Begin);
    // On a last line with no newline, End equals the text size, so Begin moves past the end and
    // the loop stops.
    Begin = End + 1;
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    // Any line starting with '[' is treated as a section header and never returned; Inside is true
    // only for an exact match.
    if (!Line.empty() && Line[0] == '[')
      Inside = Line == "[" + Section + "]";
    else if (Inside)
      Lines.push_back(Line);
  }
  return Lines;
}

// Vellisk as the shell runs it over the INI text: a registered copy, a selection of File in a text
// file's menu, InvokeCommand on the entry captioned Caption with no box allowed; the recorder's
// record of the start.
void InvokeFromShell(const std::string& IniText, const std::string& Caption, const std::string& File,
                     shellhost::TRecorder& Recorder, shellhost::TRecord& Record) {
  // The same cleanup call runs before Register and again after Unregister, so every call of this
  // helper starts from and leaves the same registry state.
  shellhost::RemoveVelliskRegistration();
  shellhost::TVelliskCopy Copy;
  ASSERT_TRUE(Copy.Copied());
  ASSERT_TRUE(Copy.WriteIni(IniText));
  // Declared before every COM object here, so it is destroyed after all of them have been
  // released.
  shellhost::TComApartment Apartment;
  ASSERT_EQ(Copy.Register(), S_OK);
  HKEY Key = nullptr;
  // The txtfile class key is passed to Initialize as the key of the selected file's type.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "txtfile", 0, KEY_ALL_ACCESS, &Key), ERROR_SUCCESS);
  HMENU Popup = CreatePopupMenu();
  // The data object outlives the menu object, which holds its medium until it goes.
  auto* Data = new shellhost::TTestDataObject();
  // TRelease releases the data object on every exit path, including early ASSERT returns. It is
  // destroyed before the apartment because it is declared after it.
  struct TRelease {
    shellhost::TTestDataObject* Data;
    ~TRelease() { Data->Release(); }
  } ReleaseData{Data};
  {
    shellhost::TComPtr<IShellExtInit> Init;
    ASSERT_EQ(shellhost::CreateMenuObject(Init), S_OK);
    // The data object answers CF_HDROP requests with a drop list that holds only File.
    Data->Answer(CF_HDROP, S_OK, shellhost::HDropData({File}));
    EXPECT_EQ(Init->Initialize(nullptr, Data, Key), S_OK);
    shellhost::TComPtr<IContextMenu> Menu = Init.As<IContextMenu>();
    ASSERT_TRUE(Menu);
    // idCmdFirst is 1, so each entry's identifier is its verb offset plus one; an entry with
    // identifier 3 is offset 2.
    EXPECT_TRUE(SUCCEEDED(Menu->QueryContextMenu(Popup, 0, 1, 0x7FFF, CMF_NORMAL)));
    // UINT_MAX means "not found". If two entries share the caption, the later one wins.
    UINT Offset = UINT_MAX;
    for (const shellhost::TMenuEntry& E : shellhost::MenuEntries(Popup))
      if (E.Text == Caption) Offset = E.Identifier - 1;
    ASSERT_NE(Offset, UINT_MAX) << Caption;
    // Cleared right before the invocation, so Read returns the start caused by this command.
    Recorder.Clear();
    // No message box may appear during InvokeCommand; Seen() is checked right after the call.
    TMessageBoxAnswerer NoBox;
    CMINVOKECOMMANDINFO Info{};
    Info.cbSize = sizeof(Info);
    // MAKEINTRESOURCEA passes the offset as a numeric verb instead of a verb string.
    Info.lpVerb = MAKEINTRESOURCEA(Offset);
    Info.nShow = SW_SHOWNORMAL;
    EXPECT_EQ(Menu->InvokeCommand(&Info), S_OK);
    EXPECT_EQ(NoBox.Seen(), 0);
    EXPECT_TRUE(Recorder.Read(Record));
    // Waits for the started program to end before the menu, the key and the registration are torn
    // down.
    Recorder.WaitForEnd();
  }
  DestroyMenu(Popup);
  RegCloseKey(Key);
  Copy.Unregister();
  shellhost::RemoveVelliskRegistration();
}

// Every test gets a fresh temporary folder that serves as the program folder. The folder holds a
// copy of the helper DLL, a red PNG, a blue ICO and the fixture INI. Open builds the main form
// from them.
class MenuPagesTest : public ::testing::Test {
protected:
  void SetUp() override {
    RequireDisplay();
    ASSERT_TRUE(Dir.Valid());
    // Makes the program folder the temporary folder, so Ini() and log.txt are read from there.
    SetProgramFolder(Dir.File(""));
    ASSERT_TRUE(CopyFileA((ModuleFolder() + "helpers_regserver_good.dll").c_str(), Dir.File("Vellisk.DLL").c_str(), FALSE));
    Application->SetTitle(ProductTitle);
    // Reset here and again in TearDown, so no test sees cleanup state left by another.
    GetStaticItemsCleanup()->Reset();
    Png = Dir.File("icon.png");
    // The same red is what the tree test later reads back next to the Picture item.
    std::vector<uint32_t> Pixels(16 * 16, 0xFFFF0000u);  // opaque red
    TPNGObject Picture;
    Picture.SetPixels(16, 16, Pixels.data());
    Picture.SaveToFile(Png);
    Ico = Dir.File("icon.ico");
    WriteIcon(Ico, RGB(0, 0, 255));
    // The process id makes the static verb keys under corvpagefile\shell unique to this run;
    // TearDown deletes exactly those keys.
    Caption = "Corvane page " + std::to_string(GetCurrentProcessId());
    // Static section: two corvpagefile items, checked and unchecked (" off"). Dynamic section:
    // Tools is a top-level submenu of txtfile holding One (with the ICO) and Two. Then come a
    // separator, the unchecked Inactive, Picture (with the PNG and a hint), and Page under
    // corvpagefile.
    WriteBytes(Ini(),
               "[Static Items]\r\nApplication0=notepad.exe\r\nParameters0=\"%1\"\r\nCaption0=" + Caption +
                   "\r\nChecked0=1\r\nFileType0=corvpagefile\r\nApplication1=write.exe\r\nParameters1=\"%1\"\r\nCaption1=" +
                   Caption + " off\r\nChecked1=0\r\nFileType1=corvpagefile\r\nCount=2\r\n"
                   "[Dynamic Items]\r\n"
                   "Parent1=0\r\nCaption1=Tools\r\nChecked1=1\r\nFileType1=txtfile\r\nSubmenu1=1\r\n"
                   "Parent2=1\r\nApplication2=one.exe\r\nParameters2=\"%1\"\r\nCaption2=One\r\nChecked2=1\r\nFileType2=txtfile\r\n"
                   "IconFile2=" + Ico + "\r\nIconIndex2=0\r\n"
                   "Parent3=1\r\nApplication3=two.exe\r\nParameters3=\"%1\"\r\nCaption3=Two\r\nChecked3=1\r\nFileType3=txtfile\r\n"
                   "Parent4=0\r\nIsSeparator4=1\r\nChecked4=1\r\nFileType4=txtfile\r\n"
                   "Parent5=0\r\nApplication5=off.exe\r\nParameters5=\"%1\"\r\nCaption5=Inactive\r\nChecked5=0\r\nFileType5=txtfile\r\n"
                   "Parent6=0\r\nApplication6=pic.exe\r\nParameters6=\"%1\"\r\nCaption6=Picture\r\nHint6=A hint\r\nIconFile6=" +
                   Png + "\r\nIconIndex6=0\r\nChecked6=1\r\nFileType6=txtfile\r\n"
                   "Parent7=0\r\nApplication7=page.exe\r\nParameters7=\"%1\"\r\nCaption7=Page\r\nChecked7=1\r\nFileType7=corvpagefile\r\n"
                   "Count=7\r\n");
  }
  void TearDown() override {
    // The form goes first, and the pump afterwards lets messages already posted to its windows be
    // handled before the registry cleanup.
    delete Form;
    Form = nullptr;
    PumpUntilIdle(10, 500);
    // Removes the verb keys that Save can write for the two static captions, then the whole shell
    // key.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ("corvpagefile\\shell\\" + Caption + " (*)").c_str());
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ("corvpagefile\\shell\\" + Caption + " off (*)").c_str());
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "corvpagefile\\shell");
    GetStaticItemsCleanup()->Reset();
    SetProgramFolder("");
  }
  std::string Ini() const { return Dir.File("Corvane.ini"); }
  // Page 1 shows the dynamic tree tvXMenu and page 0 the static tree tvMenu, as the tests that
  // pass 0 use it.
  void Open(int Page = 1) {
    TMessageBoxAnswerer NoBox;  // the fixture loads without errors: any box fails
    Form = new TfrmMain(Application);
    Form->Show();
    PumpUntilIdle();
    // A log.txt in the program folder means the load reported something; its contents become the
    // failure text.
    if (FileExists(Dir.File("log.txt"))) ADD_FAILURE() << FileBytesOr(Dir.File("log.txt"), "");
    // Loading is raised only around this one call and lowered again, so later changes to the box
    // are handled as user changes.
    Form->Loading = true;
    Get<TCheckBox>("chkShellExt")->SetChecked(true);  // the box without registering
    Form->Loading = false;
    Get<TPageControl>("pgcMain")->SetActivePageIndex(Page);
    // Every page switch in these tests sets the index and then calls the change handler directly.
    Form->pgcMainChange(Form);
    PumpUntilIdle();
  }
  template <class T>
  T* Get(const std::string& Name) {
    return FindByName<T>(Form, Name);
  }
  HWND XTree() { return Get<TTreeView>("tvXMenu")->Handle(); }
  HWND STree() { return Get<TTreeView>("tvMenu")->Handle(); }
  // Searches the whole dynamic model depth-first. The last item with the caption in that order
  // wins, and null means none matched.
  TDynamicMenuItem* XItem(const std::string& Caption) {
    TDynamicMenuItem* Found = nullptr;
    std::function<void(TTreeItems*)> Walk = [&](TTreeItems* C) {
      for (int I = 0; I < C->Count(); ++I) {
        if (auto* Item = dynamic_cast<TDynamicMenuItem*>(C->GetItem(I)); Item && Item->Caption() == Caption) Found = Item;
        Walk(C->GetItem(I)->Items());
      }
    };
    Walk(Form->DynamicMenu->Items());
    return Found;
  }
  TCustomFileTypeCategory* XCategory(const std::string& Type) { return CategoryIn(Form->DynamicMenu->Items(), Type); }
  TCustomFileTypeCategory* SCategory(const std::string& Type) { return CategoryIn(Form->StaticMenu->Items(), Type); }
  // Looks only at the top level and skips entries that are not categories or have no file type;
  // returns null when no category has type Type.
  static TCustomFileTypeCategory* CategoryIn(TTreeItems* Root, const std::string& Type) {
    for (int I = 0; I < Root->Count(); ++I) {
      auto* C = dynamic_cast<TCustomFileTypeCategory*>(Root->GetItem(I));
      if (C && C->GetFileType() && C->GetFileType()->Name() == Type) return C;
    }
    return nullptr;
  }
  // The last static item with the caption, or null if none has it.
  TStaticMenuItem* SItem(const std::string& Caption) {
    TStaticMenuItem* Found = nullptr;
    Form->StaticMenu->ForEachItem([&](TStaticMenuItem* Item) {
      if (Item->Caption() == Caption) Found = Item;
    });
    return Found;
  }
  // A null item stops only this helper through ASSERT. The pump lets the form update its details
  // for the new focus.
  void Focus(TTreeItem* Item) {
    ASSERT_NE(Item, nullptr);
    Item->Focus();
    PumpUntilIdle();
  }
  // Posted messages carry no modifier state, so Ctrl is simulated through this thread's keyboard
  // state, which the key handlers read. lParam 1 is a repeat count of one; 0xC0000001 also sets
  // the previous-state and transition bits that a key-up carries.
  void PostKey(HWND Wnd, WORD Key, bool Ctrl = false) {
    if (Ctrl) {
      BYTE State[256] = {};
      GetKeyboardState(State);
      State[VK_CONTROL] = 0x80;
      SetKeyboardState(State);
    }
    PostMessageA(Wnd, WM_KEYDOWN, Key, 1);
    PostMessageA(Wnd, WM_KEYUP, Key, 0xC0000001);
    // The pump runs while Ctrl is still down, so both the key-down and key-up handlers see it; it
    // is cleared only afterwards.
    PumpUntilIdle();
    if (Ctrl) {
      BYTE State[256] = {};
      GetKeyboardState(State);
      State[VK_CONTROL] = 0;
      SetKeyboardState(State);
    }
  }
  // The same keyboard-state change as in PostKey, but left in place so a drag spanning several
  // messages sees Ctrl throughout.
  void SetCtrl(bool Down) {
    BYTE State[256] = {};
    GetKeyboardState(State);
    State[VK_CONTROL] = Down ? 0x80 : 0;
    SetKeyboardState(State);
  }
  // Drags Dragged onto the node Over gives (looked up again after the view changed), Ctrl held or
  // not: the cursor over it is Cursor, Hovering runs there, then the button goes up.
  void DragNodeOnto(TTreeView* Tree, TTreeNode* Dragged, const std::function<TTreeNode*()>& Over, bool Ctrl,
                    int Cursor, const std::function<void()>& Hovering = nullptr) {
    // Ctrl is set before the press, so the drag start and every move already see it.
    SetCtrl(Ctrl);
    PressAndPull(Dragged);
    ASSERT_TRUE(Tree->Dragging());
    PostToCapture(WM_MOUSEMOVE, MK_LBUTTON, Tree, LabelCenter(Over()));
    // The cursor is checked right after the first move over the target, before Hovering runs and
    // before the release.
    EXPECT_EQ(GetCursor(), Screen->Cursors(Cursor));
    if (Hovering) Hovering();
    PostToCapture(WM_LBUTTONUP, 0, Tree, LabelCenter(Over()));
    SetCtrl(false);
    EXPECT_FALSE(Tree->Dragging());
  }
  // actXSelectIcon with the picker answered: icon Index of File, OK.
  void PickIcon(const std::string& File, int Index) {
    // The first function starts the picker through the action. The second receives the modal form,
    // fills it in and closes it with OK.
    RunModal([&] {
      Form->Action("actXSelectIcon")->Execute();
      return true;
    }, [&](TCustomForm* F) {
      auto* Picker = dynamic_cast<TfrmSelectIcon*>(F);
      ASSERT_NE(Picker, nullptr);
      Picker->SetFileName(File);
      // The pump between setting the file and the index lets the picker handle the new file before
      // an index is chosen.
      PumpUntilIdle(10, 300);
      Picker->SetIconIndex(Index);
      F->ModalResult = mrOk;
    });
  }
  // Apply's enabled state is how these tests observe unsaved changes.
  bool ApplyEnabled() { return Get<TButton>("btnApply")->Enabled(); }
  // Counts every node of the dynamic model, categories and nested items included.
  int ItemCount() { return static_cast<int>(ReadModel(Form->DynamicMenu->Items()).size()); }

  TTempDir Dir;
  TfrmMain* Form = nullptr;
  std::string Png, Ico, Caption;
};

// ---------------------------------------------------------------------------------------------
// The trees after start-up

TEST_F(MenuPagesTest, TreesShowTheFixtureAndNothingIsModified) {
  Open();
  // Both views must mirror their models node for node, in order and depth.
  EXPECT_EQ(TreeTexts(XTree()), ReadModel(Form->DynamicMenu->Items()));
  EXPECT_EQ(TreeTexts(STree()), ReadModel(Form->StaticMenu->Items()));
  const auto Nodes = ReadTree(XTree());
  ASSERT_FALSE(Nodes.empty());
  // Categories: the type's description and its position in the file-type list as image.
  TFileTypes* Types = Form->FileTypes->FileTypes();
  for (const auto& [Depth, Node] : Nodes) {
    // The lParam is the TTreeNode pointer, whose Data() is the model item.
    auto* Item = reinterpret_cast<TTreeNode*>(Node.Param);
    auto* Category = dynamic_cast<TCustomFileTypeCategory*>(static_cast<TTreeItem*>(Item->Data()));
    if (Depth == 0) {
      ASSERT_NE(Category, nullptr);
      // Top-level nodes are categories: text is the type's Description, image is the type's Index
      // in the file-type list.
      EXPECT_EQ(Node.Text, Types->FindByName(Category->GetFileType()->Name())->Description());
      EXPECT_EQ(Node.Image, Category->GetFileType()->Index());
    }
    // Expansion is the model's (every level expanded at load).
    auto* Model = static_cast<TTreeItem*>(Item->Data());
    if (Model->HasChildren()) {
      EXPECT_TRUE(Node.Expanded) << Node.Text;
    }
    // For nodes with children, the view's expansion must equal the model's Expanded flag.
    EXPECT_EQ(Node.Expanded && Model->HasChildren(), Model->Expanded() && Model->HasChildren()) << Node.Text;
  }
  EXPECT_FALSE(Form->DynamicMenu->Modified());
  EXPECT_FALSE(Form->StaticMenu->Modified());
  EXPECT_FALSE(ApplyEnabled());
  // Clicking through the nodes changes nothing.
  for (const auto& [Depth, Node] : Nodes) {
    // Selects each node in turn as a click would, pumping after each one so the details handlers
    // run; none of this may mark the menu modified.
    SendMessageA(XTree(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(Node.Id));
    PumpUntilIdle(10);
  }
  EXPECT_FALSE(Form->DynamicMenu->Modified());
  EXPECT_FALSE(ApplyEnabled());
  TWindowCapture(Form->Handle()).SavePng("app_submenu_page");
  // The static page is shown before the second screenshot.
  Get<TPageControl>("pgcMain")->SetActivePageIndex(0);
  Form->pgcMainChange(Form);
  PumpUntilIdle();
  TWindowCapture(Form->Handle()).SavePng("app_static_page");
}

TEST_F(MenuPagesTest, InactiveItemIsGreySubmenuBoldAndThePictureLeftOfItsText) {
  Open();
  // Page is focused so none of the inspected nodes is selected; selection colours would replace
  // the grey, as the last check shows.
  Focus(XItem("Page"));
  TTreeView* Tree = Get<TTreeView>("tvXMenu");
  TTreeNode* Inactive = FindItemNode(XItem("Inactive"), Tree);
  TTreeNode* Active = FindItemNode(XItem("One"), Tree);
  TTreeNode* Picture = FindItemNode(XItem("Picture"), Tree);
  ASSERT_TRUE(Inactive && Active && Picture);
  // A single capture serves all colour checks before the rename.
  const TWindowCapture Shot(Form->Handle());
  auto Colours = [&](TTreeNode* Node) {
    // DisplayRect(true) is the label rectangle only, so only the text area is sampled.
    const RECT R = Node->DisplayRect(true);
    std::vector<COLORREF> Result;
    for (int X = R.left; X < R.right; ++X)
      for (int Y = R.top; Y < R.bottom; ++Y) Result.push_back(Shot.ClientPixel(XTree(), X, Y));
    return Result;
  };
  auto Has = [](const std::vector<COLORREF>& Pixels, COLORREF C) {
    return std::find(Pixels.begin(), Pixels.end(), C) != Pixels.end();
  };
  EXPECT_TRUE(Has(Colours(Inactive), GetSysColor(COLOR_GRAYTEXT)));
  EXPECT_FALSE(Has(Colours(Active), GetSysColor(COLOR_GRAYTEXT)));
  // The PNG's red left of the text, inside the indent.
  const RECT Text = Picture->DisplayRect(true);
  const int Mid = (Text.top + Text.bottom) / 2;
  // The probe is 8 pixels into the cell one indent width left of the label, where these tests
  // expect an item's picture.
  EXPECT_EQ(Shot.ClientPixel(XTree(), Text.left - Tree->Indent() + 8, Mid), RGB(255, 0, 0));
  // Two has no icon, so the same column at Two's row must not be red.
  EXPECT_NE(Shot.ClientPixel(XTree(), Text.left - Tree->Indent() + 8, (FindItemNode(XItem("Two"), Tree)->DisplayRect(true).top + 2)),
            RGB(255, 0, 0));
  // The .ico's blue in front of its item's text, none in front of an item without icon.
  const RECT OneText = Active->DisplayRect(true);
  EXPECT_EQ(Shot.ClientPixel(XTree(), OneText.left - Tree->Indent() + 8, (OneText.top + OneText.bottom) / 2), RGB(0, 0, 255));
  const RECT TwoText = FindItemNode(XItem("Two"), Tree)->DisplayRect(true);
  EXPECT_NE(Shot.ClientPixel(XTree(), TwoText.left - Tree->Indent() + 8, (TwoText.top + TwoText.bottom) / 2), RGB(0, 0, 255));
  // The submenu bold: its caption has more dark pixels than a plain item of the same caption.
  TTreeNode* Submenu = FindItemNode(XItem("Tools"), Tree);
  TTreeNode* Plain = FindItemNode(XItem("Two"), Tree);
  // Giving Two the caption Tools leaves font weight as the only difference between the two labels.
  XItem("Two")->SetCaption("Tools");
  PumpUntilIdle();
  const TWindowCapture Texts(Form->Handle());
  auto Dark = [&](TTreeNode* Node) {
    const RECT R = Node->DisplayRect(true);
    int Count = 0;
    // The scan runs 8 pixels past the label's right edge. A pixel is dark when R+G+B < 200: (60,
    // 60, 60) sums to 180 and counts, (100, 100, 100) sums to 300 and does not.
    for (int X = R.left; X < R.right + 8; ++X)
      for (int Y = R.top; Y < R.bottom; ++Y) {
        const COLORREF C = Texts.ClientPixel(XTree(), X, Y);
        Count += GetRValue(C) + GetGValue(C) + GetBValue(C) < 200;
      }
    return Count;
  };
  // Bold needs a clear margin of more than 5 dark pixels over the plain label.
  EXPECT_GT(Dark(Submenu), Dark(Plain) + 5);
  // Selected, the inactive item takes the selection's colours.
  Focus(XItem("Inactive"));
  const TWindowCapture Selected(Form->Handle());
  const RECT R = Inactive->DisplayRect(true);
  bool Grey = false;
  for (int X = R.left; X < R.right; ++X)
    for (int Y = R.top; Y < R.bottom; ++Y) Grey |= Selected.ClientPixel(XTree(), X, Y) == GetSysColor(COLOR_GRAYTEXT);
  EXPECT_FALSE(Grey);
}

TEST_F(MenuPagesTest, TheTypesIconShowsOnItsCategoriesInTheDropDownAndInTheCleanupList) {
  Open();
  // Adds a submenu to the corvpagefile category, so the category has both an item (Page) and a
  // submenu whose cells are checked.
  TDynamicSubMenu* Sub = static_cast<TDynamicMenuItems*>(XCategory("corvpagefile")->GetItems())->AddSubMenu();
  Sub->SetCaption("Sub");
  // The middle of the image cell left of a node's text.
  auto NodeCell = [](const TWindowCapture& Shot, TTreeView* Tree, TTreeNode* Node) {
    // This probe is 8 pixels left of the label, inside the image cell directly before the text,
    // unlike the item probes that subtract the indent.
    const RECT Text = Node->DisplayRect(true);
    return Shot.ClientPixel(Tree->Handle(), Text.left - 8, (Text.top + Text.bottom) / 2);
  };
  // The second round runs after a refresh, which creates new type objects, so Type is looked up
  // again in each round.
  for (const char* Round : {"at start", "after a refresh"}) {
    SCOPED_TRACE(Round);
    if (std::string(Round) == "after a refresh") {
      Form->Action("actFileTypesRefresh")->Execute();
      PumpUntilIdle();
    }
    const TFileType* Type = Form->FileTypes->FileTypes()->FindByName("corvpagefile");  // a refresh makes new ones
    ASSERT_NE(Type, nullptr);
    // Focus moves to the txtfile category so no corvpagefile node is drawn selected.
    Focus(XCategory("txtfile"));
    // Both trees: the category's cell has the colour; the cells of its items and submenu do not.
    for (const char* Name : {"tvMenu", "tvXMenu"}) {
      SCOPED_TRACE(Name);
      // Name[2] is 'M' for "tvMenu" and 'X' for "tvXMenu".
      const bool Static = Name[2] == 'M';
      Get<TPageControl>("pgcMain")->SetActivePageIndex(Static ? 0 : 1);
      Form->pgcMainChange(Form);
      PumpUntilIdle();
      auto* Tree = Get<TTreeView>(Name);
      TCustomFileTypeCategory* Category = Static ? SCategory("corvpagefile") : XCategory("corvpagefile");
      ASSERT_NE(Category, nullptr);
      const TWindowCapture Shot(Form->Handle());
      // The category cell must be within 4 of the icon colour. Item cells must be farther than 40
      // from it, which also rules out nearby shades.
      EXPECT_TRUE(NearColor(NodeCell(Shot, Tree, FindItemNode(Category, Tree)), TypeIconColour, 4));
      for (int I = 0; I < Category->Items()->Count(); ++I) {
        TTreeItem* Item = Category->Items()->GetItem(I);
        const COLORREF Cell = NodeCell(Shot, Tree, FindItemNode(Item, Tree));
        EXPECT_FALSE(NearColor(Cell, TypeIconColour, 40)) << I;
        // A dynamic item without a picture of its own and the submenu show the tree's background.
        if (!Static) {
          EXPECT_EQ(Cell, GetSysColor(COLOR_WINDOW)) << I;
        }
      }
    }
    // The drop-down's row of the type.
    auto* Box = Get<TFileTypeComboBox>("cbXFileType");
    // An item must be focused for the type drop-down to apply; Page is used here.
    Focus(XItem("Page"));
    Box->DoClick();
    PumpUntilIdle();
    ASSERT_TRUE(Box->PopupVisible());
    TListItems* Rows = Box->DropDown()->ListView()->Items();
    int Row = -1;
    // Rows are matched by their Data pointer against this round's Type.
    for (int I = 0; I < Rows->Count(); ++I)
      if (Rows->Item(I)->Data() == Type) Row = I;
    ASSERT_GE(Row, 0);
    // Scrolls the row into view before its icon rectangle is read and captured.
    Rows->Item(Row)->MakeVisible(false);
    PumpUntilIdle();
    const RECT Icon = Rows->Item(Row)->DisplayRect(drIcon);
    const TWindowCapture Popup(Box->DropDown()->Handle());
    EXPECT_TRUE(NearColor(Popup.ClientPixel(Box->DropDown()->ListView()->Handle(), (Icon.left + Icon.right) / 2,
                                            (Icon.top + Icon.bottom) / 2),
                          TypeIconColour, 4));
    if (std::string(Round) == "at start") Popup.SavePng("app_file_type_drop_down");
    // Escape to the list closes the drop-down; the check below confirms it.
    PostMessageA(Box->DropDown()->ListView()->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
    PumpUntilIdle();
    EXPECT_FALSE(Box->PopupVisible());
    // The cleanup page's row.
    Get<TPageControl>("pgcMain")->SetActivePageIndex(2);
    Form->pgcMainChange(Form);
    PumpUntilIdle();
    auto* List = Get<TFileTypeListView>("lvFileTypes");
    int CleanupRow = -1;
    for (int I = 0; I < List->Items()->Count(); ++I)
      if (List->Items()->Item(I)->Data() == Type) CleanupRow = I;
    ASSERT_GE(CleanupRow, 0);
    List->Items()->Item(CleanupRow)->MakeVisible(false);
    PumpUntilIdle();
    const RECT CleanupIcon = List->Items()->Item(CleanupRow)->DisplayRect(drIcon);
    const TWindowCapture Cleanup(Form->Handle());
    EXPECT_TRUE(NearColor(Cleanup.ClientPixel(List->Handle(), (CleanupIcon.left + CleanupIcon.right) / 2,
                                              (CleanupIcon.top + CleanupIcon.bottom) / 2),
                          TypeIconColour, 4));
  }
}

TEST_F(MenuPagesTest, TheFileTypeDropDownOpensInsideTheScreenBelowAboveOrOnTheRoomierSide) {
  // Enough types that a list of all of them fits on no side of the box.
  const int Extra = 60;
  for (int I = 0; I < Extra; ++I) {
    SetKeyValue(HKEY_CLASSES_ROOT, ".corvdd" + std::to_string(I), "corvddfile" + std::to_string(I));
    SetKeyValue(HKEY_CLASSES_ROOT, "corvddfile" + std::to_string(I), "Drop-down fixture " + std::to_string(I));
  }
  // The destructor deletes the extra types even when an assertion ends the test early.
  struct TCleanup {
    int Count;
    ~TCleanup() {
      for (int I = 0; I < Count; ++I) {
        RegDeleteTreeA(HKEY_CLASSES_ROOT, (".corvdd" + std::to_string(I)).c_str());
        RegDeleteTreeA(HKEY_CLASSES_ROOT, ("corvddfile" + std::to_string(I)).c_str());
      }
    }
  } Cleanup{Extra};
  Open();
  Focus(XItem("Page"));
  auto* Box = Get<TFileTypeComboBox>("cbXFileType");
  TPopupListView* List = Box->DropDown()->ListView();
  ASSERT_GE(List->Items()->Count(), Extra + 16);
  const int ScreenW = GetSystemMetrics(SM_CXSCREEN), ScreenH = GetSystemMetrics(SM_CYSCREEN);
  // Each case sets the window's top and the row count, then states where the popup must land.
  struct TCase {
    const char* Name;
    int FormTop;        // -1: centred as the window starts
    int DropDownCount;  // 0: the layout's
    int Side;           // 1 below the box, -1 above, 2 either, 0 the side with more room
  };
  // Fresh start: centred, 16 rows, either side. Near the bottom: 16 rows must go above. With all
  // rows, at either position, the list cannot fit and must shrink to the side with more room.
  const TCase Cases[] = {{"fresh start", -1, 0, 2},
                         {"window near the screen's bottom", ScreenH - Form->Height(), 0, -1},
                         {"all rows, near the bottom", ScreenH - Form->Height(), Extra + 16, 0},
                         {"all rows, at the top", 0, Extra + 16, 0}};
  // Read before the loop moves the window, so the fresh-start case restores the original position.
  const int Centred = Form->Top();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Form->SetTop(C.FormTop < 0 ? Centred : C.FormTop);
    // A DropDownCount of 0 in a case means the default of 16.
    Box->SetDropDownCount(C.DropDownCount ? C.DropDownCount : 16);
    PumpUntilIdle();
    Box->DoClick();
    PumpUntilIdle();
    ASSERT_TRUE(Box->PopupVisible());
    RECT Popup{}, Edit{};
    GetWindowRect(Box->DropDown()->Handle(), &Popup);
    GetWindowRect(Box->Handle(), &Edit);
    EXPECT_GE(Popup.left, 0);
    EXPECT_GE(Popup.top, 0);
    EXPECT_LE(Popup.right, ScreenW);
    EXPECT_LE(Popup.bottom, ScreenH);
    // Every row is taken to be as tall as the first one.
    const RECT First = List->Items()->Item(0)->DisplayRect(drBounds);
    const int RowHeight = First.bottom - First.top;
    ASSERT_GT(RowHeight, 0);
    // Frame is 4 pixels, plus one scroll-bar height when column headers are shown. With 17-pixel
    // rows and no headers, 16 rows give 16*17 + 4 = 276.
    const int Frame = 4 + (List->ShowColumnHeaders() ? GetSystemMetrics(SM_CYHSCROLL) : 0);
    const int Height = Popup.bottom - Popup.top;
    if (C.Side != 0) {
      EXPECT_EQ(Height, 16 * RowHeight + Frame);
      if (C.Side == 2) {
        EXPECT_TRUE(Popup.top == Edit.bottom || Popup.bottom == Edit.top);
      } else if (C.Side > 0) {
        EXPECT_EQ(Popup.top, Edit.bottom);
      } else {
        EXPECT_EQ(Popup.bottom, Edit.top);
      }
    } else {
      const int Below = ScreenH - Edit.bottom, Above = Edit.top;
      const int Room = std::max(Below, Above);
      // The list holds as many whole rows as fit beside the frame. With Room 500, Frame 4 and
      // RowHeight 17: (496 / 17) * 17 + 4 = 28 * 17 + 4 = 480.
      EXPECT_EQ(Height, (Room - Frame) / RowHeight * RowHeight + Frame);
      // On a tie the popup must open below.
      EXPECT_EQ(Below >= Above ? Popup.top == Edit.bottom : Popup.bottom == Edit.top, true);
    }
    // The desktop is captured only in the fresh-start case, for the saved picture.
    if (C.FormTop < 0) TWindowCapture(GetDesktopWindow(), false).SavePng("app_file_type_drop_down_open");
    PostMessageA(List->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
    PumpUntilIdle();
    EXPECT_FALSE(Box->PopupVisible());
  }
}

// ---------------------------------------------------------------------------------------------
// Mirroring without full rebuilds

TEST_F(MenuPagesTest, EditsThroughTheModelKeepTheNodesOutsideTheChangedCollections) {
  Open();
  TDynamicSubMenu* Tools = dynamic_cast<TDynamicSubMenu*>(XItem("Tools"));
  ASSERT_NE(Tools, nullptr);
  // Collapsing Tools in both model and view makes the first step add into a collapsed submenu.
  Tools->SetExpanded(false);
  FindItemNode(Tools, Get<TTreeView>("tvXMenu"))->Collapse(false);
  Focus(XItem("Page"));
  TTreeView* Tree = Get<TTreeView>("tvXMenu");
  // Node handles are compared instead of texts, so a node rebuilt with the same caption shows up
  // as a change.
  auto IdOf = [&](const std::string& Caption) { return FindItemNode(XItem(Caption), Tree)->ItemId(); };
  const HTREEITEM Page = IdOf("Page"), Picture = IdOf("Picture"), ToolsNode = IdOf("Tools");
  struct TStep {
    const char* Name;
    std::function<void()> Edit;
    bool PageKept;
  };
  const TStep Steps[] = {
      {"add inside the collapsed submenu", [&] { Tools->GetItems()->AddItem()->SetCaption("Three"); }, true},
      {"rename", [&] { XItem("Three")->SetCaption("Drei"); }, true},
      {"reorder", [&] { XItem("Drei")->SetIndex(0); }, true},
      {"move to the other category", [&] { XItem("Drei")->MoveTo(XCategory("corvpagefile"), 0, true); }, false},
      {"delete", [&] { delete XItem("Drei"); }, false},
  };
  for (const TStep& S : Steps) {
    SCOPED_TRACE(S.Name);
    S.Edit();
    PumpUntilIdle(10);
    EXPECT_EQ(TreeTexts(XTree()), ReadModel(Form->DynamicMenu->Items()));
    EXPECT_EQ(IdOf("Picture"), Picture);
    EXPECT_EQ(IdOf("Tools"), ToolsNode);
    // Page's own category changes only in the last two steps; before, its node stays as it was.
    if (S.PageKept) {
      EXPECT_EQ(IdOf("Page"), Page);
    }
    // Page stays selected through every step, and Tools stays collapsed even after its child list
    // changes.
    EXPECT_TRUE(ReadNode(XTree(), IdOf("Page")).Selected);
    EXPECT_FALSE(ReadNode(XTree(), ToolsNode).Expanded);
  }
}

TEST_F(MenuPagesTest, ChoosingATypeWithoutCategoryMakesItsNodeWithTheItemSelected) {
  Open();
  TDynamicMenuItem* Item = XItem("Inactive");
  Focus(Item);
  auto* Box = Get<TFileTypeComboBox>("cbXFileType");
  // Any type without a category will do: the first one that has none.
  TFileTypes* Types = Form->FileTypes->FileTypes();
  TFileType* Type = nullptr;
  // Picks the first type in the file-type list that the dynamic menu has no category for.
  for (int I = 0; !Type && I < Types->Count(); ++I)
    if (!Form->DynamicMenu->GetItems()->HasCategory(Types->GetItem(I))) Type = Types->GetItem(I);
  ASSERT_NE(Type, nullptr);
  // The user's way: open the drop-down, go to the type's row, Enter.
  Box->DoClick();
  PumpUntilIdle();
  ASSERT_TRUE(Box->PopupVisible());
  TPopupListView* Rows = Box->DropDown()->ListView();
  for (int I = 0; I < Rows->Items()->Count(); ++I)
    if (Rows->Items()->Item(I)->Data() == Type) Rows->SetItemFocused(Rows->Items()->Item(I));
  PostKey(Rows->Handle(), VK_RETURN);
  EXPECT_FALSE(Box->PopupVisible());
  EXPECT_EQ(Box->GetFileType(), Type);
  EXPECT_EQ(Item->GetFileType(), Type);
  EXPECT_EQ(TreeTexts(XTree()), ReadModel(Form->DynamicMenu->Items()));
  TTreeNode* Node = FindItemNode(Item, Get<TTreeView>("tvXMenu"));
  ASSERT_NE(Node, nullptr);
  EXPECT_TRUE(Node->Selected());
  // The new category node sits at the same position among its siblings as the category does in the
  // model.
  EXPECT_EQ(Node->Parent()->Index(), Item->GetCategory()->Index());
  for (const auto& [Depth, N] : ReadTree(XTree())) {
    auto* Model = static_cast<TTreeItem*>(reinterpret_cast<TTreeNode*>(N.Param)->Data());
    // Creating the category must not disturb the expansion of any existing node.
    if (Model->HasChildren()) {
      EXPECT_EQ(N.Expanded, Model->Expanded()) << N.Text;
    }
  }
}

TEST_F(MenuPagesTest, F2TypingAndEnterRenameEscLeavesIt) {
  Open();
  Focus(XItem("Page"));
  Form->SetActiveControl(Get<TTreeView>("tvXMenu"));
  PumpUntilIdle();
  // The first round ends with Escape, so Page keeps its caption; the second ends with Enter and
  // renames it.
  for (const bool Accept : {false, true}) {
    PostKey(XTree(), VK_F2);
    // After F2 the view has a label edit control, returned by TVM_GETEDITCONTROL.
    const HWND Edit = reinterpret_cast<HWND>(SendMessageA(XTree(), TVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(Edit, nullptr);
    SetWindowTextA(Edit, "Renamed");
    if (!Accept) TWindowCapture(Form->Handle()).SavePng("app_submenu_caption_edited");
    PostKey(Edit, Accept ? VK_RETURN : VK_ESCAPE);
    EXPECT_EQ(XItem("Page") == nullptr, Accept);
    EXPECT_EQ(XItem("Renamed") != nullptr, Accept);
  }
}

// ---------------------------------------------------------------------------------------------
// Details

TEST_F(MenuPagesTest, DetailsFollowTheFocusedEntry) {
  Open();
  struct TCase {
    const char* Caption;  // "" for the txtfile category
    bool Panel, Application, Hint;
  };
  // Picture has an application, so everything is enabled. Tools is a submenu: panel and hint only.
  // The category disables the panel and leaves every field empty.
  const TCase Cases[] = {{"Picture", true, true, true},
                         {"Tools", true, false, true},
                         {"", false, false, false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(*C.Caption ? C.Caption : "category");
    if (*C.Caption)
      Focus(XItem(C.Caption));
    else
      Focus(XCategory("txtfile"));
    EXPECT_EQ(Get<TControl>("pnlDynamicDetails")->Enabled(), C.Panel);
    EXPECT_EQ(Get<TControl>("edXApplication")->Enabled(), C.Application);
    EXPECT_EQ(Get<TControl>("edXParameters")->Enabled(), C.Application);
    EXPECT_EQ(Get<TControl>("edXMenuHint")->Enabled(), C.Hint);
    // XItem is called only when Application is true, which only happens in cases with a caption.
    const std::string Application = C.Application ? XItem(C.Caption)->Application() : "";
    EXPECT_EQ(Get<TControl>("edXApplication")->Text(), Application);
    EXPECT_EQ(Get<TControl>("edXFileType")->Text(), C.Panel ? "Key: \"txtfile\"" : "");
    EXPECT_EQ(Get<TControl>("memXFileExtensions")->Text(), C.Panel ? "Extensions: .txt" : "");
  }
  // The separator: also the hint disabled and empty.
  TTreeItems* Txt = XCategory("txtfile")->Items();
  TDynamicMenuItem* Separator = nullptr;
  // Takes the last separator in the txtfile category; the fixture has exactly one.
  for (int I = 0; I < Txt->Count(); ++I)
    if (auto* Item = dynamic_cast<TDynamicMenuItem*>(Txt->GetItem(I)); Item && Item->IsSeparator()) Separator = Item;
  Focus(Separator);
  EXPECT_FALSE(Get<TControl>("edXMenuHint")->Enabled());
  EXPECT_EQ(Get<TControl>("edXMenuHint")->Text(), "");
  // The hint field is limited to 80 characters.
  EXPECT_EQ(Get<TCustomEdit>("edXMenuHint")->MaxLength(), 80);
  EXPECT_FALSE(Form->DynamicMenu->Modified());
  // Edits reach the model.
  Focus(XItem("Picture"));
  Get<TControl>("edXParameters")->SetText("/p \"%1\"");
  Get<TControl>("edXMenuHint")->SetText("Other hint");
  PumpUntilIdle();
  EXPECT_EQ(XItem("Picture")->Parameters(), "/p \"%1\"");
  EXPECT_EQ(XItem("Picture")->Hint(), "Other hint");
  EXPECT_TRUE(ApplyEnabled());
  // The static page's key field reads the same way.
  Form->StaticMenu->GetItems()->GetItem(0)->Items()->GetItem(0)->Focus();
  PumpUntilIdle();
  EXPECT_EQ(Get<TControl>("edFileType")->Text(), "Key: \"corvpagefile\"");
  EXPECT_EQ(Get<TControl>("memFileExtensions")->Text(), "Extensions: .corvpage");
}

// ---------------------------------------------------------------------------------------------
// Commands

TEST_F(MenuPagesTest, DeleteAsksAndCancelKeepsTheItem) {
  Open();
  // Cancel comes first and keeps Page; OK in the second round deletes it.
  for (const int Answer : {IDCANCEL, IDOK}) {
    Focus(XItem("Page"));
    TMessageBoxAnswerer Boxes;
    Boxes.Expect("Corvane 2007", "Delete menu item?", Answer);
    // The tree is the active control, so Delete reaches the tree's delete command.
    Form->SetActiveControl(Get<TTreeView>("tvXMenu"));
    PostKey(XTree(), VK_DELETE);
    EXPECT_EQ(XItem("Page") == nullptr, Answer == IDOK);
  }
  // A category cannot be deleted, renamed or dragged.
  Focus(XCategory("txtfile"));
  PumpUntilIdle();
  EXPECT_FALSE(Form->Action("actXDel")->Enabled());
  EXPECT_FALSE(Form->Action("actXRename")->Enabled());
}

TEST_F(MenuPagesTest, ShortcutsStepAsideWhileACaptionIsEdited) {
  Open();
  Focus(XItem("Picture"));
  const int Index = XItem("Picture")->Index();
  // Picture must not be first, so Ctrl+Up at the end has a place to move it to.
  ASSERT_GE(Index, 1);
  Form->SetActiveControl(Get<TTreeView>("tvXMenu"));
  PumpUntilIdle();
  // Starts label editing from code instead of F2.
  ASSERT_TRUE(Get<TTreeView>("tvXMenu")->Selected()->EditText());
  PumpUntilIdle();
  const HWND Edit = reinterpret_cast<HWND>(SendMessageA(XTree(), TVM_GETEDITCONTROL, 0, 0));
  ASSERT_NE(Edit, nullptr);
  // The caret goes to the start, so Delete removes the 'P' inside the edit and leaves "icture".
  SendMessageA(Edit, EM_SETSEL, 0, 0);
  const int Before = ItemCount();
  TMessageBoxAnswerer Boxes;  // any box fails the test
  PostKey(Edit, VK_DELETE);
  char Text[64] = {};
  GetWindowTextA(Edit, Text, sizeof(Text));
  EXPECT_STREQ(Text, "icture");
  // Delete, Insert, F2, Ctrl+F and Ctrl+Up all go to the edit. None may add or delete an item,
  // show a box or move Picture.
  for (WORD Key : {WORD(VK_DELETE), WORD(VK_INSERT), WORD(VK_F2)}) PostKey(Edit, Key);
  PostKey(Edit, 'F', true);
  PostKey(Edit, VK_UP, true);
  EXPECT_EQ(ItemCount(), Before);
  EXPECT_EQ(Boxes.Seen(), 0);
  // Escape drops the edit, so the caption goes back to Picture and XItem finds it again.
  PostKey(Edit, VK_ESCAPE);
  EXPECT_EQ(XItem("Picture")->Index(), Index);
  // The same with the parameters field focused.
  Form->SetActiveControl(Get<TWinControl>("edXParameters"));
  PumpUntilIdle();
  const HWND Parameters = Get<TWinControl>("edXParameters")->Handle();
  for (WORD Key : {WORD(VK_DELETE), WORD(VK_INSERT), WORD(VK_F2)}) PostKey(Parameters, Key);
  PostKey(Parameters, VK_UP, true);
  EXPECT_EQ(ItemCount(), Before);
  EXPECT_EQ(Boxes.Seen(), 0);
  EXPECT_EQ(XItem("Picture")->Index(), Index);
  Form->SetActiveControl(Get<TTreeView>("tvXMenu"));
  PumpUntilIdle();
  // Without editing: Ctrl+Up moves the item.
  PostKey(XTree(), VK_UP, true);
  EXPECT_EQ(XItem("Picture")->Index(), Index - 1);
}

TEST_F(MenuPagesTest, UpDownAndSortStates) {
  Open();
  TTreeItems* Txt = XCategory("txtfile")->Items();
  // First item: Up is disabled and Down enabled; the last item is the reverse.
  Focus(Txt->GetItem(0));
  EXPECT_FALSE(Form->Action("actXUp")->Enabled());
  EXPECT_TRUE(Form->Action("actXDown")->Enabled());
  Focus(Txt->GetItem(Txt->Count() - 1));
  EXPECT_TRUE(Form->Action("actXUp")->Enabled());
  EXPECT_FALSE(Form->Action("actXDown")->Enabled());
  // Sort orders the level as the model sorts it.
  TDynamicMenu Expected(Form->FileTypes->FileTypes());
  {
    TCorvIniFile IniFile(Ini());
    Expected.LoadFromIni(IniFile, "Dynamic Items");
  }
  for (int I = 0; I < Expected.Items()->Count(); ++I)
    if (auto* C = dynamic_cast<TCustomFileTypeCategory*>(Expected.Items()->GetItem(I)); C->GetFileType()->Name() == "txtfile")
      C->Items()->Sort();
  Form->Action("actXSort")->Execute();
  PumpUntilIdle();
  EXPECT_EQ(ReadModel(Form->DynamicMenu->Items()), ReadModel(Expected.Items()));
  EXPECT_EQ(TreeTexts(XTree()), ReadModel(Expected.Items()));
}

TEST_F(MenuPagesTest, ExtensionOffDisablesTheTreeAndEveryActiveXAction) {
  Open();
  Focus(XItem("Page"));
  // Loading is raised around the change in the same way as in Open.
  Form->Loading = true;
  Get<TCheckBox>("chkShellExt")->SetChecked(false);
  Form->Loading = false;
  PumpUntilIdle();
  EXPECT_FALSE(Get<TTreeView>("tvXMenu")->Enabled());
  // Each listed action must be disabled while the extension box is unchecked.
  for (const char* Name : {"actXAdd", "actXSeparator", "actXSub", "actXDel", "actXUp", "actXDown", "actXFind",
                           "actXRemoveIcon", "actXRename", "actXSort", "actXMenuNew", "actXMenuOpen", "actXMenuSave",
                           "actXMenuRevert", "actXSelectIcon", "actXMenuCustom"})
    EXPECT_FALSE(Form->Action(Name)->Enabled()) << Name;
}

TEST_F(MenuPagesTest, RemoveIconThenApplyWritesTheEmptyFileAndMinusTwo) {
  Open();
  TDynamicMenuItem* Item = XItem("Picture");
  Focus(Item);
  TAction* Remove = Form->Action("actXRemoveIcon");
  // Update re-evaluates the action's enabled state before it is read.
  Remove->Update();
  EXPECT_TRUE(Remove->Enabled());
  Remove->Execute();
  PumpUntilIdle();
  EXPECT_EQ(Item->IconFile(), "");
  // After removal the index is -2 and the icon file is empty.
  EXPECT_EQ(Item->IconIndex(), -2);
  EXPECT_TRUE(!Item->Icon() || Item->Icon()->Empty());
  // Without an icon file there is nothing left to remove.
  Remove->Update();
  EXPECT_FALSE(Remove->Enabled());
  Form->Loading = true;
  Get<TCheckBox>("chkShellExt")->SetChecked(false);  // Apply without the extension's calls
  Form->Loading = false;
  Form->Save();
  TCorvIniFile Check(Ini());
  // The default "x" shows whether the key is missing, so an empty result proves the key was
  // written with an empty value.
  EXPECT_EQ(Check.ReadString("Dynamic Items", "IconFile" + std::to_string(Item->SaveNumber()), "x"), "");
  EXPECT_EQ(Check.ReadString("Dynamic Items", "IconIndex" + std::to_string(Item->SaveNumber()), "x"), "-2");
}

TEST_F(MenuPagesTest, SelectIconThenApplyAndTheRecentIcons) {
  Open();
  TDynamicMenuItem* Item = XItem("Picture");
  Focus(Item);
  char System[MAX_PATH] = {};
  GetSystemDirectoryA(System, MAX_PATH);
  const std::string Shell32 = std::string(System) + "\\shell32.dll";
  // The picker answered with icon 7 of shell32.dll.
  PickIcon(Shell32, 7);
  EXPECT_EQ(Item->IconFile(), Shell32);
  EXPECT_EQ(Item->IconIndex(), 7);
  auto* Recent = dynamic_cast<TMRUManager*>(Form->FindComponent("mruIcons"));
  ASSERT_NE(Recent, nullptr);
  ASSERT_GT(Recent->Strings().Count(), 0);
  // A recent entry reads "file, index" and keeps the index as user data.
  EXPECT_EQ(Recent->Strings().Get(0), Shell32 + ", 7");
  EXPECT_EQ(TMRUManager::UserDataOf(Recent->Strings(), 0), 7);

  // Its entry in "Se&lect Recent" reads without folder; a chosen entry whose file is gone goes, with
  // the message, and the item keeps its icon.
  auto* Reselect = dynamic_cast<TMenuItem*>(Form->FindComponent("miReselectIcon"));
  ASSERT_NE(Reselect, nullptr);
  // An entry for a file that does not exist; the menu shows only its file name, like the shell32
  // entry.
  Recent->Add("C:\\gone\\nothing.dll, 3", 3);
  TMenuItem* Shown = nullptr;
  TMenuItem* Gone = nullptr;
  for (int I = 0; I < Reselect->Count(); ++I) {
    if (Reselect->Items(I)->Caption() == "shell32.dll, 7") Shown = Reselect->Items(I);
    if (Reselect->Items(I)->Caption() == "nothing.dll, 3") Gone = Reselect->Items(I);
  }
  EXPECT_NE(Shown, nullptr);
  ASSERT_NE(Gone, nullptr);
  // Opening the submenu (the menu window's notice) gives the entries their pictures: the existing
  // file's icon, none for the gone one.
  SendMessageA(TPopupMenu::Window(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(Reselect->Handle()), 1);
  ASSERT_NE(Shown, nullptr);
  EXPECT_GE(Shown->ImageIndex(), 0);
  EXPECT_EQ(Gone->ImageIndex(), -1);
  {
    TMessageBoxAnswerer Boxes;
    // Clicking the missing entry must show exactly this error, titled with the application's
    // title.
    Boxes.Expect(Application->Title(), "Error loading icon from specified file", IDOK);
    Gone->Click();
    PumpUntilIdle();
  }
  EXPECT_EQ(Item->IconFile(), Shell32);
  EXPECT_EQ(Item->IconIndex(), 7);
  // The missing entry has been dropped from the recent list.
  for (int I = 0; I < Recent->Strings().Count(); ++I) EXPECT_NE(Recent->Strings().Get(I), "C:\\gone\\nothing.dll, 3");

  // Apply writes the chosen icon.
  Form->Loading = true;
  Get<TCheckBox>("chkShellExt")->SetChecked(false);  // Apply without the extension's calls
  Form->Loading = false;
  Form->Save();
  TCorvIniFile Check(Ini());
  EXPECT_EQ(Check.ReadString("Dynamic Items", "IconFile" + std::to_string(Item->SaveNumber()), "x"), Shell32);
  EXPECT_EQ(Check.ReadString("Dynamic Items", "IconIndex" + std::to_string(Item->SaveNumber()), "x"), "7");

  // Closing the window stores the recent icons in their section: the newest first, its index as user value.
  Form->Close();
  PumpUntilIdle();
  delete Form;
  Form = nullptr;
  char Value[MAX_PATH] = {};
  // The section name joins the form's class with the component name; Item_0 holds the text and
  // User_0 the index.
  GetPrivateProfileStringA("Corvane\\TfrmMain.mruIcons", "Item_0", "", Value, sizeof(Value), Ini().c_str());
  EXPECT_EQ(std::string(Value), Shell32 + ", 7");
  EXPECT_EQ(GetPrivateProfileIntA("Corvane\\TfrmMain.mruIcons", "User_0", 0, Ini().c_str()), 7);
}

TEST_F(MenuPagesTest, ANewIconIsPaintedInTheNodeWithoutAForcedRedraw) {
  const std::string Color1 = Dir.File("color1.ico"), Color2 = Dir.File("color2.ico");
  // Two single-colour icons: green for the start, magenta for the change.
  WriteIcon(Color1, RGB(0, 255, 0));
  WriteIcon(Color2, RGB(255, 0, 255));
  Open();
  TDynamicMenuItem* Item = XItem("One");
  Focus(Item);
  // Gives One the green icon, confirmed through an ordinary capture before any change.
  Item->SetIconFile(Color1);
  Item->SetIconIndex(0);
  TTreeView* Tree = Get<TTreeView>("tvXMenu");
  auto Cell = [&](const TWindowCapture& Shot) {
    const RECT Text = FindItemNode(Item, Tree)->DisplayRect(true);
    return Shot.ClientPixel(XTree(), Text.left - Tree->Indent() + 8, (Text.top + Text.bottom) / 2);
  };
  ASSERT_EQ(Cell(TWindowCapture(Form->Handle())), RGB(0, 255, 0));
  // The recent entry: one paint cycle, the screen taken as it is.
  auto* Recent = FindByName<TMRUManager>(Form, "mruIcons");
  auto* Reselect = FindByName<TMenuItem>(Form, "miReselectIcon");
  ASSERT_TRUE(Recent && Reselect);
  // Adds a recent entry for the magenta icon; its caption shows only the file name.
  Recent->Add(Color2 + ", 0", 0);
  TMenuItem* Entry = nullptr;
  for (int I = 0; I < Reselect->Count(); ++I)
    if (Reselect->Items(I)->Caption() == "color2.ico, 0") Entry = Reselect->Items(I);
  ASSERT_NE(Entry, nullptr);
  Entry->Click();
  PumpUntilIdle();
  EXPECT_EQ(Item->IconFile(), Color2);
  // The second capture must already show magenta, without any repaint requested by the test.
  EXPECT_EQ(Cell(TWindowCapture(Form->Handle(), false)), RGB(255, 0, 255));
  // The picker's OK the same way.
  PickIcon(Color1, 0);
  PumpUntilIdle();
  EXPECT_EQ(Item->IconFile(), Color1);
  const TWindowCapture Shot(Form->Handle(), false);
  EXPECT_EQ(Cell(Shot), RGB(0, 255, 0));
  Shot.SavePng("app_submenu_icon_changed");
}

TEST_F(MenuPagesTest, AddItemAnsweredWithNotepadOrCancelled) {
  Open();
  const std::string Notepad = GetWindowsFolder() + "notepad.exe";
  ASSERT_TRUE(FileExists(Notepad));
  TVersionStrings Info;
  // The new item's caption is expected to be notepad's file description, or "notepad" when none
  // can be read.
  const std::string Expected = GetFileVersionStrings(Notepad, Info) && !Info.FileDescription.empty()
                                   ? Info.FileDescription
                                   : std::string("notepad");
  Focus(XItem("One"));  // an item: its owner (the submenu) takes the new one
  {
    TFileDialogAnswerer Dialogs;
    Dialogs.Answer(Notepad);
    Form->Action("actXAdd")->Execute();
    PumpUntilIdle();
    // The open dialog shown by Add must carry this caption.
    EXPECT_EQ(Dialogs.Caption, "Select an application");
  }
  TDynamicMenuItem* Added = XItem(Expected);
  ASSERT_NE(Added, nullptr);
  EXPECT_EQ(Added->GetParentSubMenu(), XItem("Tools"));
  EXPECT_EQ(Added->Application(), Notepad);
  EXPECT_EQ(Added->IconFile(), Notepad);
  EXPECT_EQ(Added->IconIndex(), 0);
  const int Count = ItemCount();
  {
    TFileDialogAnswerer Dialogs;
    // An empty answer cancels the dialog; the item count must not change.
    Dialogs.Answer("");
    Form->Action("actXAdd")->Execute();
    PumpUntilIdle();
  }
  EXPECT_EQ(ItemCount(), Count);
  // A separator of eighteen dashes, a submenu whose caption is edited at once.
  Form->Action("actXSeparator")->Execute();
  PumpUntilIdle();
  EXPECT_EQ(Get<TTreeView>("tvXMenu")->Selected()->Text(), SeparatorCaption());
  Form->Action("actXSub")->Execute();
  PumpUntilIdle();
  // Creating a submenu opens the label edit at once, so the view has an edit control.
  EXPECT_NE(SendMessageA(XTree(), TVM_GETEDITCONTROL, 0, 0), 0);
}

// ---------------------------------------------------------------------------------------------
// Menu files

TEST_F(MenuPagesTest, MenuFilesSaveOpenRevertAndAFailingOpen) {
  // Two passes, unmodified and then with Page renamed to Page 2. Saving to a menu file must leave
  // Apply's state as it was.
  for (const bool ModifiedFirst : {false, true}) {
    SCOPED_TRACE(ModifiedFirst ? "modified" : "unmodified");
    Open();
    if (ModifiedFirst) XItem("Page")->SetCaption("Page 2");
    PumpUntilIdle();
    const std::string Saved = Dir.File(ModifiedFirst ? "saved2.ini" : "saved.ini");
    TFileDialogAnswerer Dialogs;
    Dialogs.Answer(Saved);
    Form->Action("actXMenuSave")->Execute();
    PumpUntilIdle();
    EXPECT_EQ(Dialogs.Caption, "Save menu");
    EXPECT_EQ(ApplyEnabled(), ModifiedFirst);
    {
      TCorvIniFile Written(Dir.File("expected.ini"));
      Form->DynamicMenu->SaveToIni(Written, "Dynamic Items");
      Written.UpdateFile();
      Form->DynamicMenu->SetModified(ModifiedFirst);
    }
    // Different fallbacks ("" and "-") keep two missing files from comparing equal.
    EXPECT_EQ(FileBytesOr(Saved, ""), FileBytesOr(Dir.File("expected.ini"), "-"));
    delete Form;
    Form = nullptr;
  }
  // A fresh form opens the second file. It holds Page 2, so the menu now differs from the applied
  // one and Apply is enabled.
  Open();
  const auto Before = ReadModel(Form->DynamicMenu->Items());
  {
    TFileDialogAnswerer Dialogs;
    Dialogs.Answer(Dir.File("saved2.ini"));
    Form->Action("actXMenuOpen")->Execute();
    PumpUntilIdle();
    EXPECT_EQ(Dialogs.Caption, "Open menu");
  }
  EXPECT_NE(XItem("Page 2"), nullptr);
  EXPECT_TRUE(ApplyEnabled());
  EXPECT_EQ(TreeTexts(XTree()), ReadModel(Form->DynamicMenu->Items()));
  {
    TMessageBoxAnswerer Boxes;
    Boxes.Expect("Corvane 2007", "Revert to the last saved version of menu structure?", IDOK);
    Form->Action("actXMenuRevert")->Execute();
    PumpUntilIdle();
  }
  // Revert restores the menu loaded at start and disables Apply again.
  EXPECT_EQ(ReadModel(Form->DynamicMenu->Items()), Before);
  EXPECT_FALSE(ApplyEnabled());
  // A file that cannot be read: an error box, the items and Apply as they were.
  XItem("Page")->SetCaption("Kept");
  PumpUntilIdle();
  const auto Shown = ReadModel(Form->DynamicMenu->Items());
  // Share mode 0 keeps the file locked, so the open must fail with an exception that reaches this
  // code.
  HANDLE Lock = CreateFileA(Dir.File("saved.ini").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(Lock, INVALID_HANDLE_VALUE);
  {
    TFileDialogAnswerer Dialogs;
    Dialogs.Answer(Dir.File("saved.ini"));
    TMessageBoxAnswerer Boxes;
    bool Raised = false;
    try {
      Form->Action("actXMenuOpen")->Execute();
    } catch (Exception&) {
      Raised = true;
    }
    EXPECT_TRUE(Raised);
  }
  CloseHandle(Lock);
  EXPECT_EQ(ReadModel(Form->DynamicMenu->Items()), Shown);
  // The failed open leaves the earlier rename pending.
  EXPECT_TRUE(Form->DynamicMenu->Modified());
  // New: OK empties the menu.
  TMessageBoxAnswerer Boxes;
  Boxes.Expect("Corvane 2007", "Clear all the existing menu items to start from nothing?", IDOK);
  Form->Action("actXMenuNew")->Execute();
  PumpUntilIdle();
  EXPECT_EQ(Form->DynamicMenu->Items()->Count(), 0);
  EXPECT_EQ(TreeTexts(XTree()).size(), 0u);
}

// A missing file, random bytes and an INI file without "Dynamic Items", chosen in the dialog or in
// the recent list: a box names the file; the items, the modified state and the recent list stay,
// but for a recent entry whose file is gone. A menu file with no items opens an empty menu.
TEST_F(MenuPagesTest, OpeningAMissingOrForeignMenuFileChangesNothing) {
  Open();
  auto* Dialog = FindByName<TOpenDialog>(Form, "OpenDialog");
  ASSERT_NE(Dialog, nullptr);
  // The open dialog must require existing files.
  EXPECT_NE(Dialog->Options & ofFileMustExist, 0u);
  const std::string Gone = Dir.File("gone.ini"), Random = Dir.File("random.ini"), Foreign = Dir.File("foreign.ini");
  std::string Bytes(4096, '\0');
  // A fixed seed gives the same pseudo-random bytes on every run; each byte is the top byte of the
  // next state.
  uint32_t Seed = 2029;
  for (char& C : Bytes) C = static_cast<char>((Seed = Seed * 1103515245u + 12345u) >> 24);
  ASSERT_TRUE(WriteBytes(Random, Bytes));
  // An INI with a static section and another section, but no dynamic section.
  ASSERT_TRUE(WriteBytes(Foreign, "[Static Items]\r\nCount=0\r\n[Other]\r\nCaption1=x\r\n"));
  auto* Recent = FindByName<TMRUManager>(Form, "mruMenus");
  // All three files go into the recent menu list before any open is tried.
  for (const std::string& File : {Gone, Random, Foreign}) Recent->Add(File, 0);
  const auto Shown = ReadModel(Form->DynamicMenu->Items());
  auto RecentNames = [&] {
    std::vector<std::string> Names;
    for (int I = 0; I < Recent->Strings().Count(); ++I) Names.push_back(Recent->Strings().Get(I));
    return Names;
  };
  const std::vector<std::string> RecentBefore = RecentNames();
  ASSERT_EQ(RecentBefore.size(), 3u);
  // The dialog itself refuses a file that does not exist; it is cancelled then.
  {
    TFileDialogAnswerer Dialogs;
    Dialogs.Answer(Gone);
    // The missing file triggers one dialog prompt, answered OK; the dialog is then cancelled with
    // an empty answer.
    Dialogs.AnswerPrompt(IDOK);
    Dialogs.Answer("");
    Form->Action("actXMenuOpen")->Execute();
    PumpUntilIdle();
    EXPECT_EQ(Dialogs.Prompts.size(), 1u);
  }
  EXPECT_EQ(ReadModel(Form->DynamicMenu->Items()), Shown);
  const struct {
    const char* What;
    std::string File;
    bool FromRecent;
    std::string Text;
  } Cases[] = {
      {"random bytes from the dialog", Random, false, "File \"" + Random + "\" is not a menu items file."},
      {"foreign INI file from the dialog", Foreign, false, "File \"" + Foreign + "\" is not a menu items file."},
      {"foreign INI file from the recent list", Foreign, true, "File \"" + Foreign + "\" is not a menu items file."},
      {"gone file from the recent list", Gone, true, "Menu file \"" + Gone + "\" does not exist."},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    TMessageBoxAnswerer Boxes;
    Boxes.Expect("Corvane 2007", C.Text, IDOK);
    if (C.FromRecent) {
      TMenuItem* Reopen = FindByName<TMenuItem>(Form, "miReopen");
      const auto Names = RecentNames();
      // The menu entries follow the recent list's order, so a file's position in Names is its
      // entry index; it is read again each case because opening can reorder the list.
      const int Index = static_cast<int>(std::find(Names.begin(), Names.end(), C.File) - Names.begin());
      ASSERT_LT(Index, Reopen->Count());
      Reopen->Items(Index)->Click();
    } else {
      TFileDialogAnswerer Dialogs;
      Dialogs.Answer(C.File);
      Form->Action("actXMenuOpen")->Execute();
    }
    PumpUntilIdle();
    EXPECT_EQ(ReadModel(Form->DynamicMenu->Items()), Shown);
    // A failed open must neither change the items nor mark the menu modified.
    EXPECT_FALSE(Form->DynamicMenu->Modified());
    EXPECT_FALSE(ApplyEnabled());
  }
  // Only the entry whose file is gone left the recent list.
  std::vector<std::string> Expected = RecentBefore;
  // std::erase removes every copy of Gone from the expected list.
  std::erase(Expected, Gone);
  EXPECT_EQ(RecentNames(), Expected);
  // A menu file that holds no items opens an empty menu.
  const std::string Empty = Dir.File("empty.ini");
  ASSERT_TRUE(WriteBytes(Empty, "[Dynamic Items]\r\nCount=0\r\n"));
  {
    TFileDialogAnswerer Dialogs;
    Dialogs.Answer(Empty);
    Form->Action("actXMenuOpen")->Execute();
    PumpUntilIdle();
  }
  EXPECT_EQ(Form->DynamicMenu->Items()->Count(), 0);
  // Opening the empty file replaces the items and enables Apply.
  EXPECT_TRUE(ApplyEnabled());
}

// ---------------------------------------------------------------------------------------------
// Static page

TEST_F(MenuPagesTest, StaticCheckBoxTogglesOnDownAndUpOnTheSameNode) {
  Open(0);
  TTreeView* Tree = Get<TTreeView>("tvMenu");
  TStaticMenuItem* On = nullptr;
  TStaticMenuItem* Off = nullptr;
  // Sorts the static items into On and Off by their Checked flag; the fixture has exactly one of
  // each.
  Form->StaticMenu->ForEachItem([&](TStaticMenuItem* Item) { (Item->Checked() ? On : Off) = Item; });
  ASSERT_TRUE(On && Off);
  // A point in the item's check-box cell, in client coordinates packed into an LPARAM.
  auto IconPoint = [&](TStaticMenuItem* Item) {
    const RECT R = FindItemNode(Item, Tree)->DisplayRect(true);
    return MAKELPARAM(R.left - Tree->Indent() + 8, (R.top + R.bottom) / 2);
  };
  auto Probe = [&](TStaticMenuItem* Item) {
    const TWindowCapture Shot(Form->Handle());
    const RECT R = FindItemNode(Item, Tree)->DisplayRect(true);
    int Dark = 0;
    // Counts dark pixels in a 9-pixel-wide strip of the cell, leaving out 4 rows at the top and
    // bottom.
    for (int X = R.left - Tree->Indent() + 4; X < R.left - Tree->Indent() + 13; ++X)
      for (int Y = R.top + 4; Y < R.bottom - 4; ++Y) {
        const COLORREF C = Shot.ClientPixel(STree(), X, Y);
        Dark += GetRValue(C) + GetGValue(C) + GetBValue(C) < 200;
      }
    return Dark;
  };
  const int CheckedDark = Probe(On), UncheckedDark = Probe(Off);
  EXPECT_GT(CheckedDark, UncheckedDark);  // the tick
  // The view eats the release of a press on an item and the tree takes it at the pointer: the
  // pointer is put where the button goes up.
  auto Click = [&](TStaticMenuItem* Down, TStaticMenuItem* Up) {
    POINT P{GET_X_LPARAM(IconPoint(Up)), GET_Y_LPARAM(IconPoint(Up))};
    ClientToScreen(STree(), &P);
    ASSERT_TRUE(BringToForeground(Form->Handle()));
    SetCursorPos(P.x, P.y);
    for (int I = 0; I < 5; ++I) {  // the display's own motion for the warp comes late under load
      Sleep(40);
      PumpUntilIdle();
    }
    // The press is posted at Down's box and the release at Up's; the real pointer sits at Up's
    // box.
    PostMessageA(STree(), WM_LBUTTONDOWN, MK_LBUTTON, IconPoint(Down));
    PostMessageA(STree(), WM_LBUTTONUP, 0, IconPoint(Up));
    PumpUntilIdle();
  };
  // Down and up on the inactive item's box: checked.
  Click(Off, Off);
  EXPECT_TRUE(Off->Checked());
  // A click that toggles must leave no drag object behind.
  EXPECT_FALSE(DragObject());
  // The newly checked box must draw exactly as dark as the originally checked one.
  EXPECT_EQ(Probe(Off), CheckedDark);
  // Down on one box and up on the other: nothing changes.
  Click(On, Off);
  EXPECT_TRUE(On->Checked());
  EXPECT_TRUE(Off->Checked());
  // Apply writes the verbs: the unchecked one's key absent, the checked one's command there.
  Click(On, On);
  ASSERT_FALSE(On->Checked());
  Form->Save();
  HKEY Key = nullptr;
  EXPECT_NE(RegOpenKeyExA(HKEY_CLASSES_ROOT, ("corvpagefile\\shell\\" + On->Caption() + " (*)").c_str(), 0, KEY_READ, &Key),
            ERROR_SUCCESS);
  char Command[MAX_PATH] = {};
  // RegQueryValueA takes the buffer size as a LONG.
  LONG Size = sizeof(Command);
  EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ("corvpagefile\\shell\\" + Off->Caption() + " (*)\\command").c_str(), Command,
                           &Size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::string(Command), VerbCommand(Off->Application(), Off->Parameters()));
}

// ---------------------------------------------------------------------------------------------
// Find and drops

TEST_F(MenuPagesTest, FindExploresTheFolderOrShowsTheShellsError) {
  Open();
  Focus(XItem("Page"));
  XItem("Page")->SetApplication(Dir.File("missing\\app.exe"));
  bool Raised = false;
  std::string Message;
  try {
    Form->Action("actXFind")->Execute();
  } catch (Exception& E) {
    Raised = true;
    Message = E.Message();
  }
  ASSERT_TRUE(Raised);
  // The expected message is the system text for the code the shell returns when asked to explore
  // the same missing folder.
  const INT_PTR Code = reinterpret_cast<INT_PTR>(
      ShellExecuteA(nullptr, "explore", Dir.File("missing\\").c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  EXPECT_EQ(Message, SysErrorMessage(static_cast<DWORD>(Code)));
  // A lambda without captures converts to a function pointer, so the calls are stored in static
  // storage it can reach.
  static std::vector<std::string> Calls;
  Calls.clear();
  const TShellOpenProc Old = SetShellOpenProc([](HWND, const std::string& Operation, const std::string& File, int) -> INT_PTR {
    Calls.push_back(Operation + " " + File);
    // 42 is above 32, the ShellExecute success threshold, so the hook reports success.
    return 42;
  });
  XItem("Page")->SetApplication(Dir.File("app.exe"));
  Form->Action("actXFind")->Execute();
  SetShellOpenProc(Old);
  // One explore call, for the folder of app.exe: the temporary folder.
  EXPECT_EQ(Calls, std::vector<std::string>{"explore " + Dir.File("")});
}

TEST_F(MenuPagesTest, ABrowsedPathWithABlankIsQuotedInTheEditBareInTheModelAndStartsFromTheShell) {
  char ProgramFiles[MAX_PATH] = {};
  ASSERT_NE(GetEnvironmentVariableA("ProgramFiles", ProgramFiles, MAX_PATH), 0u);
  // The recorder program is placed in a folder with a blank in its name.
  shellhost::TRecorder Recorder(std::string(ProgramFiles) + "\\x y", "rec.exe");
  ASSERT_TRUE(Recorder.Copied());
  const std::string Program = Recorder.Path();
  const std::string Quoted = "\"" + Program + "\"";
  const std::string Folder = ExtractFilePath(Program);
  const std::string Selected = "C:\\my docs\\a b.txt";
  Open();
  struct TPage {
    const char* Name;
    int Index;
    const char* Add;
    const char* Edit;
    const char* Find;
    const char* Section;
  };
  // Each page has its own add action, application field, find action and INI section.
  const TPage Pages[] = {{"static", 0, "actAdd", "edApplication", "actFind", "Static Items"},
                         {"dynamic", 1, "actXAdd", "edXApplication", "actXFind", "Dynamic Items"}};
  for (const TPage& P : Pages) {
    SCOPED_TRACE(P.Name);
    Get<TPageControl>("pgcMain")->SetActivePageIndex(P.Index);
    Form->pgcMainChange(Form);
    // A category is focused, so Add puts the new item into it.
    Focus(P.Index == 0 ? static_cast<TTreeItem*>(SCategory("corvpagefile")) : XCategory("txtfile"));
    {
      TFileDialogAnswerer Dialogs;
      Dialogs.Answer(Program);
      Form->Action(P.Add)->Execute();
      PumpUntilIdle();
      EXPECT_EQ(Dialogs.Seen, 1);
    }
    TCustomMenu* Menu = P.Index == 0 ? static_cast<TCustomMenu*>(Form->StaticMenu) : Form->DynamicMenu;
    auto* Added = dynamic_cast<TCustomMenuItem*>(Menu->Focused());
    ASSERT_NE(Added, nullptr);
    // The field shows the path quoted, while the model keeps it bare.
    EXPECT_EQ(Get<TControl>(P.Edit)->Text(), Quoted);
    EXPECT_EQ(Added->Application(), Program);
    // Find opens the folder of the bare path, also when the model holds it quoted.
    static std::vector<std::string> Calls;
    Calls.clear();
    const TShellOpenProc Old = SetShellOpenProc([](HWND, const std::string& Operation, const std::string& File, int) -> INT_PTR {
      Calls.push_back(Operation + " " + File);
      return 42;
    });
    Form->Action(P.Find)->Execute();
    // Find runs once on the bare path and once on the quoted one; both must explore the same
    // folder. The bare path is then restored.
    Added->SetApplication(Quoted);
    Form->Action(P.Find)->Execute();
    Added->SetApplication(Program);
    SetShellOpenProc(Old);
    EXPECT_EQ(Calls, std::vector<std::string>(2, "explore " + Folder));
    if (P.Index == 1) {
      // On the dynamic page the parameters become %1, so the shell passes the selected file.
      Get<TControl>("edXParameters")->SetText("%1");
      PumpUntilIdle();
    }
    Form->Save();
    const std::vector<std::string> Lines = SectionLines(FileBytesOr(Ini(), ""), P.Section);
    // Looks for a line "ApplicationN=<bare path>": it must start with "Application" and end with
    // "=" followed by the bare program path.
    const auto Written = std::find_if(Lines.begin(), Lines.end(), [&](const std::string& Line) {
      return Line.rfind("Application", 0) == 0 && Line.size() > Program.size() &&
             Line.compare(Line.size() - Program.size() - 1, std::string::npos, "=" + Program) == 0;
    });
    EXPECT_NE(Written, Lines.end()) << FileBytesOr(Ini(), "");
    if (P.Index == 0) {
      std::string Command;
      HKEY Key = nullptr;
      const std::string Path = "corvpagefile\\shell\\" + Added->Caption() + " (*)\\command";
      ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, Path.c_str(), 0, KEY_READ, &Key), ERROR_SUCCESS) << Path;
      char Value[MAX_PATH * 2] = {};
      DWORD Size = sizeof(Value);
      RegQueryValueExA(Key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(Value), &Size);
      RegCloseKey(Key);
      // The static verb's command is the quoted program followed by "%1" in quotes.
      EXPECT_EQ(std::string(Value), Quoted + " \"%1\"");
      // The verb key is removed here, and continue skips the shell run, which only the dynamic
      // page does.
      RegDeleteTreeA(HKEY_CLASSES_ROOT, ("corvpagefile\\shell\\" + Added->Caption() + " (*)").c_str());
      continue;
    }
    // The shell starts the saved item, and one that an older build saved with its quotes.
    const std::string Expected = Quoted + " \"" + Selected + "\"";
    // Runs with the saved INI and with a hand-written INI whose Application value is the quoted
    // path inside single quotes; both must record the same command line.
    for (const std::string& Stored : {std::string("Dynamic"), "'" + Quoted + "'"}) {
      SCOPED_TRACE(Stored);
      const std::string Text =
          Stored == "Dynamic" ? FileBytesOr(Ini(), "")
                              : "[Dynamic Items]\r\nParent1=0\r\nApplication1=" + Stored +
                                    "\r\nParameters1=%1\r\nCaption1=" + Added->Caption() +
                                    "\r\nChecked1=1\r\nFileType1=txtfile\r\nCount=1\r\n";
      shellhost::TRecord Record;
      InvokeFromShell(Text, Added->Caption(), Selected, Recorder, Record);
      EXPECT_EQ(Record.CommandLine, Expected);
    }
  }
}

// The captions of a menu's entries, without their shortcut texts ("" for a separator).
std::vector<std::string> MenuCaptions(HMENU Menu) {
  std::vector<std::string> Result;
  // Separators come back as "" because they have no text; the part after a tab is cut off.
  for (int I = 0; I < GetMenuItemCount(Menu); ++I) {
    char Text[256] = {};
    GetMenuStringA(Menu, static_cast<UINT>(I), Text, sizeof(Text), MF_BYPOSITION);
    std::string Caption = Text;
    Result.push_back(Caption.substr(0, Caption.find('\t')));
  }
  return Result;
}

TEST_F(MenuPagesTest, RightClickMenuKeyAndShiftF10OpenTheTreesPopupOnTheNodeUnderTheMouse) {
  Open();
  struct TTree {
    const char* Name;
    int Page;
    std::vector<std::string> Entries;
  };
  // The expected popup entries with their & accelerators; "" marks a separator.
  const TTree Trees[] = {
      {"tvMenu", 0, {"&Add Item", "&Rename", "&Delete", "&Find Application", "", "Move &Up", "Move Do&wn", "",
                     "&Sort by Name", "", "&Quick Hint"}},
      {"tvXMenu", 1, {"&Add Item", "Add Sub&menu", "Add &Separator", "", "&Rename", "&Delete", "&Find Application", "",
                      "Move &Up", "Move Do&wn", "", "&Customize...", "Sort by &Name", "", "&Quick Hint"}}};
  enum TWay { RightClick, MenuKey, ShiftF10 };
  for (const TTree& T : Trees) {
    for (const TWay Way : {RightClick, MenuKey, ShiftF10}) {
      SCOPED_TRACE(std::string(T.Name) + (Way == RightClick ? ": right click" : Way == MenuKey ? ": menu key" : ": Shift+F10"));
      Get<TPageControl>("pgcMain")->SetActivePageIndex(T.Page);
      Form->pgcMainChange(Form);
      auto* Tree = Get<TTreeView>(T.Name);
      TCustomMenu* Menu = T.Page == 0 ? static_cast<TCustomMenu*>(Form->StaticMenu) : Form->DynamicMenu;
      // The category is focused first, so the target node is not selected when the popup is
      // requested.
      TTreeItem* Category = Menu->GetItems()->GetItem(0);
      TTreeItem* Target = Category->Items()->GetItem(0);
      Focus(Category);
      Form->SetActiveControl(Tree);
      SetForegroundWindow(Form->Handle());
      PumpUntilIdle();
      TTreeNode* Node = FindItemNode(Target, Tree);
      ASSERT_NE(Node, nullptr);
      ASSERT_FALSE(Node->Selected());
      const RECT Label = Node->DisplayRect(true);
      POINT At{(Label.left + Label.right) / 2, (Label.top + Label.bottom) / 2};
      ClientToScreen(Tree->Handle(), &At);
      ASSERT_EQ(GetForegroundWindow(), Form->Handle()) << "before moving the pointer";
      // The pointer is over the target in all three ways; the key ways select the target
      // explicitly.
      ASSERT_TRUE(MovePointerTo(Form->Handle(), At));
      std::vector<std::string> Shown;
      bool SelectedWhenShown = false;
      // The callback reads the open menu's entries through MN_GETHMENU, records whether the target
      // was selected at that moment, and closes the menu.
      TWhileMenuOpen Read([&](HWND MenuWnd) {
        Shown = MenuCaptions(reinterpret_cast<HMENU>(SendMessageA(MenuWnd, MN_GETHMENU, 0, 0)));
        SelectedWhenShown = FindItemNode(Target, Tree)->Selected();
        EndMenu();
      });
      if (Way == RightClick) {
        ASSERT_EQ(GetForegroundWindow(), Form->Handle()) << "before the right click";
        INPUT In[2]{};
        In[0].type = In[1].type = INPUT_MOUSE;
        In[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
        In[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
        // Real right-button down and up at the pointer, sent to the foreground form.
        ASSERT_TRUE(SendInputTo(Form->Handle(), In, 2));
      } else {
        // The keys act on the selected node: the target is selected first.
        Focus(Target);
        Form->SetActiveControl(Tree);
        PumpUntilIdle();
        ASSERT_EQ(GetForegroundWindow(), Form->Handle()) << "before the key";
        INPUT In[4]{};
        int Count = 0;
        const WORD Key = Way == MenuKey ? VK_APPS : VK_F10;
        // Shift+F10 is sent as Shift down, F10 down, F10 up, Shift up; the menu key as just its
        // down and up.
        if (Way == ShiftF10) In[Count].type = INPUT_KEYBOARD, In[Count++].ki.wVk = VK_SHIFT;
        In[Count].type = INPUT_KEYBOARD, In[Count++].ki.wVk = Key;
        In[Count].type = INPUT_KEYBOARD, In[Count].ki.wVk = Key, In[Count++].ki.dwFlags = KEYEVENTF_KEYUP;
        if (Way == ShiftF10) In[Count].type = INPUT_KEYBOARD, In[Count].ki.wVk = VK_SHIFT, In[Count++].ki.dwFlags = KEYEVENTF_KEYUP;
        ASSERT_TRUE(SendInputTo(Form->Handle(), In, static_cast<UINT>(Count)));
      }
      // Waits up to 5000 for the menu callback to run.
      EXPECT_TRUE(PumpUntil([&] { return Read.Done(); }, 5000));
      PumpUntilIdle();
      EXPECT_EQ(Shown, T.Entries);
      EXPECT_TRUE(SelectedWhenShown);
      // After each way the model's focus is on the target.
      EXPECT_EQ(Menu->Focused(), Target);
    }
  }
}

TEST_F(MenuPagesTest, ShellDropsOnTheTreesBecomeItems) {
  Open();
  Focus(XCategory("corvpagefile"));
  const std::vector<std::string> Three{Dir.File("a.exe"), Dir.File("b.exe"), Dir.File("c.exe")};
  // The files are copies of notepad, so each has an icon at index 0.
  for (const std::string& Name : Three)  // programs with an icon
    ASSERT_TRUE(CopyFileA((GetWindowsFolder() + "notepad.exe").c_str(), Name.c_str(), FALSE));
  // Sends a shell drop of the three files straight to the tree.
  PostMessageA(XTree(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeShellDrop(Three)), 0);
  PumpUntilIdle();
  for (const char* Name : {"a.exe", "b.exe", "c.exe"}) {
    TDynamicMenuItem* Item = XItem(Name);
    ASSERT_NE(Item, nullptr) << Name;
    EXPECT_EQ(Item->Application(), Dir.File(Name));
    EXPECT_EQ(Item->IconFile(), Dir.File(Name));
    EXPECT_EQ(Item->IconIndex(), 0);
    // Dropped items join the focused category's type.
    EXPECT_EQ(Item->GetFileType()->Name(), "corvpagefile");
  }
  // The last dropped file ends up focused.
  EXPECT_TRUE(XItem("c.exe")->Focused());
  EXPECT_EQ(TreeTexts(XTree()), ReadModel(Form->DynamicMenu->Items()));
  const int Before = ItemCount();
  // d.exe was never copied; a dropped name still becomes an item.
  PostMessageA(XTree(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeShellDrop({Dir.File("d.exe")})), 0);
  PumpUntilIdle();
  EXPECT_EQ(ItemCount(), Before + 1);
  ASSERT_NE(XItem("d.exe"), nullptr);
  EXPECT_TRUE(XItem("d.exe")->Focused());
  // With the extension off the tree takes no files.
  Form->Loading = true;
  Get<TCheckBox>("chkShellExt")->SetChecked(false);
  Form->Loading = false;
  PostMessageA(XTree(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeShellDrop({Dir.File("e.exe")})), 0);
  PumpUntilIdle();
  EXPECT_EQ(XItem("e.exe"), nullptr);
  // The static tree: static items without icons.
  Get<TPageControl>("pgcMain")->SetActivePageIndex(0);
  Form->pgcMainChange(Form);
  Form->StaticMenu->GetItems()->GetItem(0)->Focus();
  PumpUntilIdle();
  // s.exe and t.exe do not exist either; their captions are their file names.
  PostMessageA(STree(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeShellDrop({Dir.File("s.exe"), Dir.File("t.exe")})), 0);
  PumpUntilIdle();
  std::vector<std::string> Static;
  Form->StaticMenu->ForEachItem([&](TStaticMenuItem* Item) {
    // Only items whose application lies in the temporary folder are collected.
    if (Item->Application().rfind(Dir.File(""), 0) == 0) Static.push_back(Item->Caption());
  });
  EXPECT_EQ(Static, (std::vector<std::string>{"s.exe", "t.exe"}));
  EXPECT_EQ(TreeTexts(STree()), ReadModel(Form->StaticMenu->Items()));
}

// A name with brackets dropped on the application field is taken as it is: no error.
TEST_F(MenuPagesTest, DroppedNameWithBracketsFillsTheApplicationField) {
  Open();
  Focus(XItem("Page"));
  TMessageBoxAnswerer NoBox;  // an error would show one
  auto* Edit = Get<TWinControl>("edXApplication");
  const std::string Name = "C:\\Downloads\\setup[1].exe";
  // The drop goes to the edit field itself, not to the tree.
  PostMessageA(Edit->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeShellDrop({Name})), 0);
  PumpUntilIdle();
  EXPECT_EQ(Edit->Text(), Name);
  EXPECT_EQ(XItem("Page")->Application(), Name);
  EXPECT_EQ(NoBox.Seen(), 0);
}

// "Open &Recent" lists its files with the accelerator, a blank and the name.
TEST_F(MenuPagesTest, RecentMenuFilesReadAcceleratorBlankName) {
  // The recent-menus section is appended to the fixture INI before the form loads it.
  WriteBytes(Ini(), FileBytesOr(Ini(), "") + "[Corvane\\TfrmMain.mruMenus]\r\nItem_0=C:\\m\\one.ini\r\nItem_1=C:\\m\\two.ini\r\n");
  Open();
  auto* Reopen = FindByName<TMenuItem>(Form, "miReopen");
  ASSERT_NE(Reopen, nullptr);
  const std::vector<std::string> Expected{"&1 C:\\m\\one.ini", "&2 C:\\m\\two.ini"};
  ASSERT_EQ(GetMenuItemCount(Reopen->Handle()), static_cast<int>(Expected.size()));
  for (size_t I = 0; I < Expected.size(); ++I) {
    char Text[MAX_PATH] = {};
    GetMenuStringA(Reopen->Handle(), static_cast<UINT>(I), Text, sizeof(Text), MF_BYPOSITION);
    EXPECT_EQ(std::string(Text), Expected[I]);
  }
}

// The buttons of the application field and of the file-type drop-down keep their face on the screen
// through focus changes and the drop-down opening and closing.
TEST_F(MenuPagesTest, FieldButtonsKeepTheirFace) {
  Open(0);
  Focus(SItem(Caption));
  auto* Application = Get<TFilenameEdit>("edApplication");
  auto* Types = Get<TFileTypeComboBox>("cbFileType");
  auto* Parameters = Get<TWinControl>("edParameters");
  ASSERT_TRUE(Application->Enabled() && Types->Enabled());
  for (TCustomComboEdit* Edit : {static_cast<TCustomComboEdit*>(Application), static_cast<TCustomComboEdit*>(Types)}) {
    SCOPED_TRACE(Edit->Name());
    // Dark pixels of the button holder on screen are counted once and must stay the same after
    // every step.
    const HWND Holder = Edit->BtnControl()->Handle();
    const int Shown = DarkPixelsOnScreen(Holder);
    EXPECT_GT(Shown, 0);
    // The drop-down steps click only the type box; for the application field they change focus
    // only.
    const std::vector<std::pair<const char*, std::function<void()>>> Steps{
        {"focused", [&] { Edit->SetFocus(); }},
        {"unfocused", [&] { Parameters->SetFocus(); }},
        {"drop-down open", [&] { Edit->SetFocus(); if (Edit == Types) Types->DoClick(); }},
        {"drop-down closed", [&] { if (Edit == Types) Types->DoClick(); }},
        {"unfocused again", [&] { Parameters->SetFocus(); }}};
    for (const auto& [Name, Step] : Steps) {
      SCOPED_TRACE(Name);
      Step();
      PumpUntilIdle(30);
      EXPECT_EQ(DarkPixelsOnScreen(Holder), Shown);
    }
    // The drop-down must end closed.
    EXPECT_FALSE(Edit->PopupVisible());
  }
}

// ---------------------------------------------------------------------------------------------
// Dragging in the trees

// Whether the picture cell in front of Node's text (where the pages draw their glyphs) shows image
// Glyph of Images as drawn on the tree's background.
bool CellShowsGlyph(const TWindowCapture& Shot, TTreeView* Tree, TTreeNode* Node, TCustomImageList* Images, int Glyph) {
  // Draws the glyph on the window colour in a memory bitmap and compares it pixel by pixel with
  // the capture, within a tolerance of 4. The glyph is centred on the label's height: an 18-pixel
  // label and a 16-pixel glyph put it at Text.top + 1.
  const int W = Images->Width(), H = Images->Height();
  const RECT Text = Node->DisplayRect(true);
  const int Left = Text.left - Tree->Indent(), Top = Text.top + (Text.bottom - Text.top - H) / 2;
  HDC Screen = GetDC(nullptr);
  HDC DC = CreateCompatibleDC(Screen);
  HBITMAP Bitmap = CreateCompatibleBitmap(Screen, W, H);
  HGDIOBJ Old = SelectObject(DC, Bitmap);
  RECT All{0, 0, W, H};
  FillRect(DC, &All, GetSysColorBrush(COLOR_WINDOW));
  Images->Draw(DC, 0, 0, Glyph);
  int Different = 0;
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) Different += !NearColor(GetPixel(DC, X, Y), Shot.ClientPixel(Tree->Handle(), Left + X, Top + Y), 4);
  SelectObject(DC, Old);
  DeleteObject(Bitmap);
  DeleteDC(DC);
  ReleaseDC(nullptr, Screen);
  // Up to 4 differing pixels still count as a match.
  return Different <= 4;
}

TEST_F(MenuPagesTest, ARealDragMarksTheAcceptingNodeUnderThePointerAndEveryEndTakesTheMarkAway) {
  enum TEnd { EscKey, Drop, LeaveTree };
  for (const bool Static : {false, true}) {
    for (const TEnd End : {EscKey, Drop, LeaveTree}) {
      SCOPED_TRACE(std::string(Static ? "static" : "dynamic") +
                   (End == EscKey ? ", Esc" : End == Drop ? ", drop" : ", leaving the tree"));
      // Each of the six combinations starts from a newly created form.
      delete Form;
      Form = nullptr;
      PumpUntilIdle();
      Open(Static ? 0 : 1);
      auto* Tree = Get<TTreeView>(Static ? "tvMenu" : "tvXMenu");
      auto* Glyphs = Get<TCustomImageList>("ilGlyphs");
      TTreeItem* DraggedItem = Static ? static_cast<TTreeItem*>(SItem(Caption)) : XItem("Picture");
      TTreeItem* OverItem = Static ? static_cast<TTreeItem*>(SItem(Caption + " off")) : XItem("Inactive");
      ASSERT_TRUE(DraggedItem && OverItem);
      const int OverIndex = OverItem->Index();
      Focus(DraggedItem);
      Form->SetActiveControl(Tree);
      SetForegroundWindow(Form->Handle());
      PumpUntilIdle();
      // Label centre plus an offset, converted to screen coordinates for real input.
      auto ScreenPoint = [&](TTreeNode* Node, int DX = 0, int DY = 0) {
        POINT P = LabelCenter(Node);
        P.x += DX, P.y += DY;
        ClientToScreen(Tree->Handle(), &P);
        return P;
      };
      // Real input goes to the foreground window, so each step first checks that the form is still
      // in front.
      auto Step = [&](const char* Name, POINT P) {
        SCOPED_TRACE(Name);
        ASSERT_EQ(GetForegroundWindow(), Form->Handle()) << Name;
        MovePointerTo(Form->Handle(), P);
        PumpUntilIdle(30, 1000);
      };
      auto Button = [&](const char* Name, DWORD Flags) {
        ASSERT_EQ(GetForegroundWindow(), Form->Handle()) << Name;
        INPUT In{};
        In.type = INPUT_MOUSE;
        In.mi.dwFlags = Flags;
        ASSERT_TRUE(SendInputTo(Form->Handle(), &In, 1));
        PumpUntilIdle(30, 1000);
      };
      TTreeNode* Dragged = FindItemNode(DraggedItem, Tree);
      Step("to the dragged node", ScreenPoint(Dragged));
      {
        // The press and the pull in one go: the view waits for the pull inside its press handling.
        ASSERT_EQ(GetForegroundWindow(), Form->Handle()) << "press and pull";
        // The pull moves 6,4 and then 12,8 pixels from the label centre.
        const INPUT In[3] = {ButtonInput(MOUSEEVENTF_LEFTDOWN), PointerInput(ScreenPoint(Dragged, 6, 4)),
                             PointerInput(ScreenPoint(Dragged, 12, 8))};
        ASSERT_TRUE(SendInputTo(Form->Handle(), In, 3));
        PumpUntilIdle(30, 1000);
      }
      ASSERT_TRUE(Tree->Dragging());
      TTreeNode* Over = FindItemNode(OverItem, Tree);
      // The target is approached from 2 pixels above its centre, then reached.
      Step("over the target", ScreenPoint(Over, 0, -2));
      Step("still over the target", ScreenPoint(Over));
      const auto DropHilite = [&] {
        return reinterpret_cast<HTREEITEM>(SendMessageA(Tree->Handle(), TVM_GETNEXTITEM, TVGN_DROPHILITE, 0));
      };
      // The view's drop highlight is on the target.
      EXPECT_EQ(DropHilite(), Over->ItemId());
      {
        const TWindowCapture Shot(Form->Handle(), false);
        Shot.SavePng(Static ? "app_static_drag_mark" : "app_submenu_drag_mark");
        // The target's cell shows glyph 2 from the glyph list.
        EXPECT_TRUE(CellShowsGlyph(Shot, Tree, Over, Glyphs, 2));
        // The dragged node keeps its own picture: its check box, or its red PNG.
        if (Static) {
          EXPECT_TRUE(CellShowsGlyph(Shot, Tree, Dragged, Glyphs, 1));
        } else {
          const RECT Text = Dragged->DisplayRect(true);
          EXPECT_EQ(Shot.ClientPixel(Tree->Handle(), Text.left - Tree->Indent() + 8, (Text.top + Text.bottom) / 2),
                    RGB(255, 0, 0));
        }
      }
      // Below the last node nothing accepts: the mark goes, the drag picture follows the pointer.
      RECT Client{};
      GetClientRect(Tree->Handle(), &Client);
      // A point 40 pixels in and 30 above the client bottom, where no node is expected.
      POINT Empty{40, Client.bottom - 30};
      ClientToScreen(Tree->Handle(), &Empty);
      Step("below the nodes", Empty);
      EXPECT_EQ(DropHilite(), nullptr);
      // Samples a 40-by-14 block at the pointer, where the drag picture is drawn.
      auto Near = [&] {
        const TWindowCapture Shot(Form->Handle(), false);
        std::vector<COLORREF> Pixels;
        for (int Y = 0; Y < 14; ++Y)
          for (int X = 0; X < 40; ++X) {
            POINT P{Empty.x + X, Empty.y + Y};
            ScreenToClient(Tree->Handle(), &P);
            Pixels.push_back(Shot.ClientPixel(Tree->Handle(), P.x, P.y));
          }
        return Pixels;
      };
      const std::vector<COLORREF> WhileDragging = Near();
      if (End == EscKey) {
        ASSERT_EQ(GetForegroundWindow(), Form->Handle()) << "Esc";
        TapKey(Form->Handle(), VK_ESCAPE);
      } else if (End == Drop) {
        Step("back over the target", ScreenPoint(Over));
        EXPECT_EQ(DropHilite(), Over->ItemId());
        Button("release over the target", MOUSEEVENTF_LEFTUP);
      } else {
        Step("back over the target", ScreenPoint(Over));
        EXPECT_EQ(DropHilite(), Over->ItemId());
        // A point inside the application field, outside the tree.
        POINT Outside = Get<TControl>(Static ? "edApplication" : "edXApplication")->ClientToScreen(POINT{5, 5});
        Step("out of the tree", Outside);
        EXPECT_FALSE(Static ? Form->StaticDropTargetShown : Form->DropTargetShown);
        Button("release outside", MOUSEEVENTF_LEFTUP);
      }
      PumpUntilIdle();
      EXPECT_FALSE(Tree->Dragging());
      // For drop and leave endings the pointer goes back to the empty spot, so Near samples the
      // same place; after Esc it is still there.
      if (End != EscKey) Step("below the nodes again", Empty);
      // The block must differ from the capture taken while dragging.
      EXPECT_NE(Near(), WhileDragging);  // the drag picture was there
      EXPECT_EQ(DropHilite(), nullptr);
      EXPECT_FALSE(Static ? Form->StaticDropTargetShown : Form->DropTargetShown);
      const TWindowCapture After(Form->Handle(), false);
      // After any ending, no node may still show glyph 2.
      for (TTreeNode* Node = Tree->Items().GetFirstNode(); Node; Node = Node->GetNext())
        EXPECT_FALSE(CellShowsGlyph(After, Tree, Node, Glyphs, 2)) << Node->Text();
      if (End == Drop) {
        // A drop takes the target's index.
        EXPECT_EQ(DraggedItem->Index(), OverIndex);  // took the target's place
      }
    }
  }
}

TEST_F(MenuPagesTest, DragsReorderMoveCopyOrAreRefused) {
  struct TCase {
    const char* Dragged;
    const char* Over;  // a caption, or a category's type
    bool Ctrl;
    int Cursor;  // crNo: refused
  };
  // Siblings exchange places even with Ctrl. Page onto txtfile moves it. Picture onto Page with
  // Ctrl copies it next to Page. Tools onto corvpagefile with Ctrl copies it with its children.
  // The three crNo cases are refused.
  const TCase Cases[] = {{"Inactive", "Picture", false, crExchange}, {"Inactive", "Picture", true, crExchange},
                         {"Page", "txtfile", false, crArrow},         {"Picture", "Page", true, crCopy},
                         {"Tools", "corvpagefile", true, crCopy},     {"One", "Tools", false, crNo},
                         {"Picture", "txtfile", true, crNo},          {"Tools", "One", false, crNo}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Dragged) + " over " + C.Over + (C.Ctrl ? " with Ctrl" : ""));
    delete Form;
    Form = nullptr;
    PumpUntilIdle();
    Open();
    TTreeView* Tree = Get<TTreeView>("tvXMenu");
    // Tools is expanded so One has a visible node to drag over.
    FindItemNode(XItem("Tools"), Tree)->Expand(false);
    Form->SetActiveControl(Tree);
    PumpUntilIdle();
    auto NodeOf = [&](const std::string& Name) {
      TTreeItem* Item = XItem(Name);
      if (!Item) Item = XCategory(Name);
      return FindItemNode(Item, Tree);
    };
    TTreeItem* Dragged = XItem(C.Dragged);
    TTreeItem* Over = XItem(C.Over);
    // Target is the collection of the item under the pointer, or null when the pointer is over a
    // category.
    TTreeItems* Target = Over ? Over->GetCollection() : nullptr;
    const int OverIndex = Over ? Over->Index() : 0;
    const auto Before = ReadModel(Form->DynamicMenu->Items());
    // The child count is recorded so a copied submenu can be checked for its children.
    const int DraggedChildren = Dragged->Items()->Count();
    DragNodeOnto(Tree, NodeOf(C.Dragged), [&] { return NodeOf(C.Over); }, C.Ctrl, C.Cursor, [&] {
      // Only the plain exchange case saves the picture, while hovering.
      if (C.Cursor == crExchange && !C.Ctrl) TWindowCapture(Form->Handle()).SavePng("app_submenu_drag");
    });
    const auto After = ReadModel(Form->DynamicMenu->Items());
    EXPECT_EQ(TreeTexts(XTree()), After);
    if (C.Cursor == crNo) {
      EXPECT_EQ(After, Before);
    } else if (C.Cursor == crExchange) {
      EXPECT_EQ(XItem(C.Dragged)->Index(), OverIndex);
      EXPECT_EQ(After.size(), Before.size());
    } else if (!C.Ctrl) {  // moved to the category's first place
      EXPECT_EQ(XItem(C.Dragged)->GetCollection(), XCategory(C.Over)->Items());
      EXPECT_EQ(XItem(C.Dragged)->Index(), 0);
    } else {  // a copy, focused, at the place; the original stays
      // The copy is at OverIndex in the target collection. For Tools with two children, the model
      // grows by 1 + 2 = 3 nodes.
      TTreeItems* Into = Target ? Target : XCategory(C.Over)->Items();
      auto* Copy = Into->GetItem(OverIndex);
      ASSERT_NE(Copy, Dragged);
      EXPECT_EQ(static_cast<TDynamicMenuItem*>(Copy)->Caption(), C.Dragged);
      EXPECT_TRUE(Copy->Focused());
      EXPECT_EQ(Copy->Items()->Count(), DraggedChildren);
      EXPECT_EQ(After.size(), Before.size() + 1 + DraggedChildren);
    }
  }
}

TEST_F(MenuPagesTest, StaticDragsReorderMoveCopyOrAreRefused) {
  // Replaces the fixture: Alpha and Beta on corvpagefile, Gamma on txtfile.
  WriteBytes(Ini(),
             "[Static Items]\r\n"
             "Application0=a.exe\r\nParameters0=\"%1\"\r\nCaption0=Alpha\r\nChecked0=1\r\nFileType0=corvpagefile\r\n"
             "Application1=b.exe\r\nParameters1=\"%1\"\r\nCaption1=Beta\r\nChecked1=1\r\nFileType1=corvpagefile\r\n"
             "Application2=g.exe\r\nParameters2=\"%1\"\r\nCaption2=Gamma\r\nChecked2=1\r\nFileType2=txtfile\r\n"
             "Count=3\r\n");
  struct TCase {
    const char* Over;  // a caption, or a category's type
    bool Ctrl;
    int Cursor;  // crNo: refused
  };
  // Alpha is dragged each time: a sibling reorders even with Ctrl, its own category refuses, another
  // category's item or node takes it (moved, or copied with Ctrl).
  const TCase Cases[] = {{"Beta", false, crExchange},   {"Beta", true, crExchange}, {"corvpagefile", false, crNo},
                         {"corvpagefile", true, crNo},  {"Gamma", false, crArrow},  {"Gamma", true, crCopy},
                         {"txtfile", false, crArrow},   {"txtfile", true, crCopy}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string("Alpha over ") + C.Over + (C.Ctrl ? " with Ctrl" : ""));
    delete Form;
    Form = nullptr;
    PumpUntilIdle();
    Open(0);
    TTreeView* Tree = Get<TTreeView>("tvMenu");
    Form->SetActiveControl(Tree);
    PumpUntilIdle();
    auto NodeOf = [&](const std::string& Name) -> TTreeNode* {
      TTreeItem* Item = SItem(Name);
      if (!Item) Item = SCategory(Name);
      return Item ? FindItemNode(Item, Tree) : nullptr;
    };
    ASSERT_TRUE(NodeOf("Alpha") && NodeOf(C.Over));
    TStaticMenuItem* Over = SItem(C.Over);
    const int OverIndex = Over ? Over->Index() : 0;
    // For a category target, the collection is the category's items and the place is index 0.
    TTreeItems* Target = Over ? Over->GetCollection() : SCategory(C.Over)->Items();
    const auto Before = ReadModel(Form->StaticMenu->Items());
    DragNodeOnto(Tree, NodeOf("Alpha"), [&] { return NodeOf(C.Over); }, C.Ctrl, C.Cursor);
    const auto After = ReadModel(Form->StaticMenu->Items());
    EXPECT_EQ(TreeTexts(STree()), After);
    if (C.Cursor == crNo) {
      EXPECT_EQ(After, Before);
    } else if (C.Cursor == crExchange) {
      EXPECT_EQ(SItem("Alpha")->Index(), OverIndex);
      EXPECT_EQ(After.size(), Before.size());
    } else if (!C.Ctrl) {  // moved: one Alpha, in the target at the place
      EXPECT_EQ(SItem("Alpha")->GetCollection(), Target);
      // A moved Alpha sits at the target's place: Gamma's index, or the first place of txtfile.
      EXPECT_EQ(SItem("Alpha")->Index(), OverIndex);
      EXPECT_EQ(After.size(), Before.size());
    } else {  // a copy at the place; the original stays in its category
      auto* Copy = dynamic_cast<TStaticMenuItem*>(Target->GetItem(OverIndex));
      ASSERT_NE(Copy, nullptr);
      EXPECT_EQ(Copy->Caption(), "Alpha");
      EXPECT_EQ(Copy->Application(), "a.exe");
      EXPECT_EQ(After.size(), Before.size() + 1);
      // The original stays: corvpagefile still has both Alpha and Beta.
      EXPECT_EQ(SCategory("corvpagefile")->Items()->Count(), 2);
    }
  }
  // A category cannot be dragged.
  TTreeView* Tree = Get<TTreeView>("tvMenu");
  // Uses the form left from the last case; pressing and pulling a category node must not start a
  // drag.
  PressAndPull(FindItemNode(SCategory("txtfile"), Tree));
  EXPECT_FALSE(Tree->Dragging());
  EXPECT_EQ(DragObject(), nullptr);
  const POINT At = LabelCenter(FindItemNode(SCategory("txtfile"), Tree));
  // The button is released to end the press.
  PostMessageA(Tree->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(At.x, At.y));
  PumpUntilIdle();
}

TEST_F(MenuPagesTest, DragHoverExpandsOverTheButtonNotOverTheLabel) {
  Open();
  TTreeView* Tree = Get<TTreeView>("tvXMenu");
  TTreeNode* Tools = FindItemNode(XItem("Tools"), Tree);
  Tools->Collapse(false);
  PumpUntilIdle();
  ASSERT_FALSE(Tools->Expanded());
  PressAndPull(FindItemNode(XItem("Page"), Tree));
  ASSERT_TRUE(Tree->Dragging());
  // Hovering over the collapsed node's label must not expand it.
  PostToCapture(WM_MOUSEMOVE, MK_LBUTTON, Tree, LabelCenter(Tools));
  EXPECT_FALSE(Tools->Expanded());
  // The expand button: left of the label, where the view's hit test says so.
  const RECT Text = Tools->DisplayRect(true);
  POINT Button{-1, (Text.top + Text.bottom) / 2};
  // Scans left from the label's start until the view's hit test reports the expand button.
  for (int X = Text.left; X >= 0 && Button.x < 0; --X)
    if (Tree->GetHitTestInfoAt(X, Button.y) & htOnButton) Button.x = X;
  ASSERT_GE(Button.x, 0);
  PostToCapture(WM_MOUSEMOVE, MK_LBUTTON, Tree, Button);
  EXPECT_TRUE(Tools->Expanded());
  // Escape to the window holding the capture cancels the drag; Page stays in corvpagefile.
  PostMessageA(GetCapture(), WM_KEYDOWN, VK_ESCAPE, 0);
  PumpUntilIdle();
  EXPECT_FALSE(Tree->Dragging());
  EXPECT_EQ(XItem("Page")->GetFileType()->Name(), "corvpagefile");
}

}  // namespace
