// The main window's "Submenu Items" page: the dynamic menu in tvXMenu and the focused item in the
// detail controls; every edit goes into the model, whose events redraw the tree.
#include "application/MainPages.h"

#include "application/CustomDraw.h"
#include "application/SelectIcon.h"
#include "classlib/core/ResStrings.h"
#include "classlib/core/SysUtils.h"
#include "classlib/gui/ComCtrls.h"
#include "classlib/gui/Dialogs.h"
#include "classlib/gui/ExtCtrls.h"
#include "classlib/gui/Menus.h"
#include "classlib/gui/StdCtrls.h"
#include "controls/AdvCursors.h"
#include "controls/AdvTreeView.h"
#include "controls/FileTypeView.h"
#include "controls/ToolEdit.h"
#include "controls/MRUList.h"
#include "controls/NodeUtils.h"
#include "model/CorvIniFile.h"
#include "model/DynamicMenu.h"
#include "model/Utils.h"
#include "resources/ResStrings.h"

namespace {

// Index of the "Submenu Items" page in pgcMain. ActiveXEnabled compares the control's
// ActivePageIndex with it, so every action bound in BindSubmenuPage is disabled while another page
// is shown.
constexpr int SubmenuPageIndex = 1;

// Looks up the tree by its component name. The helpers below and the TfrmMain handlers reach the
// tree only through this lookup, not through a field.
TAdvTreeView* XTree(TfrmMain* F) { return FormPart<TAdvTreeView>(F, "tvXMenu"); }

// Null when the model has no focused item, or when the focused item is not a TDynamicMenuItem.
// Every handler below that edits an item returns early on null.
TDynamicMenuItem* FocusedDynamicItem(TfrmMain* F) { return dynamic_cast<TDynamicMenuItem*>(F->DynamicMenu->Focused()); }

// actXSelectIcon: the picker on the focused item's icon; on OK the item takes the chosen icon and the
// recent icons get "<file>, <index>" with the index as user value.
void SelectItemIcon(TfrmMain* F) {
  TDynamicMenuItem* Item = FocusedDynamicItem(F);
  if (!Item) return;
  std::string File = Item->IconFile();
  int Index = Item->IconIndex();
  // File and Index start as the item's current icon and are read back afterwards. A false result
  // leaves the item untouched.
  if (!ShowSelectIcon(File, Index)) return;
  Item->SetIconFile(File);
  Item->SetIconIndex(Index);
  // The index goes both into the entry text and into the user value. The recent list's OnClick in
  // InitRecentIcons receives it as UserData, so it never has to be parsed back out of the text.
  FormPart<TMRUManager>(F, "mruIcons")->Add(File + ", " + IntToStr(Index), Index);
}

// The recent icons: captions without folder, pictures made when "Se&lect Recent" opens (again after
// every change of the list); a chosen entry becomes the focused item's icon, or goes with a message
// when its picture cannot be loaded.
void InitRecentIcons(TfrmMain* F) {
  auto* Recent = FormPart<TMRUManager>(F, "mruIcons");
  auto* Images = FormPart<TCustomImageList>(F, "ilRecentIcons");
  auto* Reselect = FormPart<TMenuItem>(F, "miReselectIcon");
  // If any of the three parts is missing, the recent icons stay unwired and "Se&lect Recent" does
  // nothing.
  if (!Recent || !Images || !Reselect) return;
  Reselect->SetCaption("Se&lect Recent");
  Reselect->SetSubMenuImages(Images);
  Recent->SetSeparateSize(5);
  Recent->SetShowAccelChar(false);
  // Only the shown caption is shortened; the stored entry keeps the full path. For example
  // "C:\Icons\app.exe, 3" shows as "app.exe, 3".
  Recent->OnGetItemData = [](TObject*, std::string& Caption, TShortCut&, int) { Caption = ExtractFileName(Caption); };
  // Emptying the image list on every change makes the next click on "Se&lect Recent" build the
  // pictures again from the current entries.
  Recent->OnChange = [Images](TObject*) { Images->Clear(); };
  Reselect->OnClick = [Recent, Images, Reselect](TObject*) { FillRecentIconMenu(*Recent, *Reselect, *Images); };
  Recent->SetRecentMenu(Reselect);
  // Applies a chosen recent icon to the focused item and keeps it only if it loads. Otherwise the
  // previous icon is put back and the entry leaves the list.
  Recent->OnClick = [F, Recent](TObject*, const std::string& RecentName, const std::string&, int UserData) {
    TDynamicMenuItem* Item = FocusedDynamicItem(F);
    if (!Item) return;
    // The current icon is saved before it is overwritten, so a failed entry can be rolled back
    // exactly.
    const std::string OldFile = Item->IconFile();
    const int OldIndex = Item->IconIndex();
    bool Loaded = false;
    try {
      Item->SetIconFile(RecentIconFile(RecentName));
      Item->SetIconIndex(UserData);
      // A failure has two forms: the item reports index -1 after the assignment, or the icon file
      // no longer exists. An exception from the setters also counts as a failure.
      Loaded = Item->IconIndex() != -1 && FileExists(Item->IconFile());
    } catch (const Exception&) {
      Loaded = false;
    }
    if (Loaded) return;
    // The broken entry is removed before the rollback, so it is not offered again.
    Recent->Remove(RecentName);
    Item->SetIconFile(OldFile);
    Item->SetIconIndex(OldIndex);
    Application->MessageBox(LoadResString(SErrorLoadingIcon), Application->Title(), MB_OK | MB_ICONEXCLAMATION);
  };
}

// FullExpand can move the selected node out of view, so the selection is scrolled back into sight
// afterwards.
void ExpandAllNodes(TTreeView* Tree) {
  Tree->FullExpand();
  if (TTreeNode* Selected = Tree->Selected()) Selected->MakeVisible();
}

// The focused item's own rules of the page: enabled, page active, no caption being edited.
bool ActiveXEnabled(TfrmMain* F) {
  // All three conditions must hold: the extension is enabled, this page is active, and no caption
  // is being edited in the tree. The actions call this each time they update, so editing a caption
  // disables them until it ends.
  return F->IsExtensionEnabled() && FormPart<TPageControl>(F, "pgcMain")->ActivePageIndex() == SubmenuPageIndex &&
         !XTree(F)->IsEditing();
}

// An item for a dropped file: the file as application and icon, its name as caption.
void FillDroppedItem(TDynamicMenuItem* Item, const std::string& FileName) {
  Item->BeginUpdate();
  Item->SetApplication(FileName);
  Item->SetCaption(ExtractFileName(FileName));
  Item->SetIconFile(Item->Application());
  // Icon index 0 together with the application as icon file: the item shows the first icon held in
  // the dropped file itself.
  Item->SetIconIndex(0);
  Item->EndUpdate();
}

}  // namespace

// Bundles the tree, the model and the SyncDepth counter for the shared menu-tree helpers, so they
// can honour the same re-entrancy guard as the handlers here.
TMenuTree TfrmMain::DynamicView() { return {XTree(this), DynamicMenu, SyncDepth}; }

// ---------------------------------------------------------------------------------------------
// Model to tree

void TfrmMain::OnDynamicTreeChange(TObject*, TTreeItems* Collection, TTreeItem* Item) {
  // Keeps SyncDepth raised while the branch is rebuilt. The tree and detail events fired by the
  // rebuild then return early in the "Tree to model" and "Details to model" handlers instead of
  // writing back into the model.
  TSyncScope Sync(SyncDepth);
  RebuildItemBranch(DynamicView(), Collection, Item);
  // A rebuild can replace the node of the focused item, so the selection, actions and detail panel
  // are brought in line afterwards.
  OnDynamicFocusChange(DynamicMenu);
}

void TfrmMain::OnDynamicFocusChange(TObject*) {
  TSyncScope Sync(SyncDepth);
  SelectFocusedNode(DynamicView());
  UpdateActions("ActiveX");
  Action("actApply")->Update();
  RefreshDynamicDetails();
}

// Repaints only the changed item's node. The detail controls are refilled only when that item is
// the focused one, because they show nothing else.
void TfrmMain::OnDynamicItemChange(TObject*, TTreeItem* Item) {
  UpdateActions("ActiveX");
  Action("actApply")->Update();
  RepaintItemNode(XTree(this), Item);  // its picture too
  if (Item == DynamicMenu->Focused()) {
    // The refill sets the edit controls' text, which fires their change handlers. SyncDepth stops
    // those handlers from writing the same values back.
    TSyncScope Sync(SyncDepth);
    RefreshDynamicDetails();
  }
}

void TfrmMain::RefreshDynamicDetails() {
  auto* Item = FocusedDynamicItem(this);
  auto* Panel = FormPart<TControl>(this, "pnlDynamicDetails");
  // With no focused item the panel is disabled and the function returns. The fields keep the text
  // of the previously shown item.
  SetControlsEnabled(Panel, Item != nullptr, Item != nullptr);
  if (!Item) return;
  // Plain means a command item, neither submenu nor separator; only such items carry an
  // application and parameters. Submenus and separators get empty, disabled fields.
  const bool Plain = !dynamic_cast<TDynamicSubMenu*>(Item) && !Item->IsSeparator();
  FormPart<TCheckBox>(this, "chkXInclude")->SetChecked(Item->Checked());
  for (const char* Name : {"imgXApplication", "lblXApplication", "edXApplication", "lblXParameters", "edXParameters"})
    FormPart<TControl>(this, Name)->SetEnabled(Plain);
  ShowApplication(FormPart<TControl>(this, "edXApplication"), Plain ? Item->Application() : "");
  FormPart<TControl>(this, "edXParameters")->SetText(Plain ? Item->Parameters() : "");
  // A separator has no hint; submenus and plain items both have one.
  for (const char* Name : {"lblXMenuHint", "edXMenuHint"}) FormPart<TControl>(this, Name)->SetEnabled(!Item->IsSeparator());
  FormPart<TControl>(this, "edXMenuHint")->SetText(Item->IsSeparator() ? "" : Item->Hint());
  // The focused item's file type fills three controls: the combo box, its key text and its
  // extension list.
  TFileType* Type = Item->GetFileType();
  FormPart<TFileTypeComboBox>(this, "cbXFileType")->SetFileType(Type);
  FormPart<TControl>(this, "edXFileType")->SetText(FileTypeKeyText(Type));
  FormPart<TControl>(this, "memXFileExtensions")->SetText(FileTypeExtensionsText(Type));
}

// ---------------------------------------------------------------------------------------------
// Tree to model

void TfrmMain::tvXMenuChange(TObject*, TTreeNode* Node) {
  // A selection that the model itself caused, through SelectFocusedNode, must not be sent back as
  // a new focus.
  if (SyncDepth > 0) return;
  DynamicMenu->SetFocused(NodeItem(Node));
}

void TfrmMain::tvXMenuExpanding(TObject*, TTreeNode* Node, bool&) {
  // The model remembers the user's expand and collapse state. Expansions done by a rebuild, and
  // nodes without an item, are ignored.
  if (SyncDepth == 0 && NodeItem(Node)) NodeItem(Node)->SetExpanded(true);
}

void TfrmMain::tvXMenuCollapsing(TObject*, TTreeNode* Node, bool&) {
  if (SyncDepth == 0 && NodeItem(Node)) NodeItem(Node)->SetExpanded(false);
}

void TfrmMain::tvXMenuEditing(TObject*, TTreeNode* Node, bool& AllowEdit) {
  auto* Item = dynamic_cast<TDynamicMenuItem*>(NodeItem(Node));
  // Only dynamic items that are not separators may be renamed; any other node refuses the edit.
  AllowEdit = Item && !Item->IsSeparator();
  // Starting an edit changes ActiveXEnabled through IsEditing, so the actions are re-evaluated
  // now. tvXMenuEdited does the same when the edit ends.
  UpdateActions("ActiveX");
}

void TfrmMain::tvXMenuEdited(TObject*, TTreeNode* Node, std::string& S) {
  // The new caption goes only into the model. The model's change events repaint the node.
  if (auto* Item = dynamic_cast<TDynamicMenuItem*>(NodeItem(Node))) Item->SetCaption(S);
  UpdateActions("ActiveX");
}

void TfrmMain::tvXMenuMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  // A right click first selects the node under the mouse, so the tree's popup menu acts on that
  // node rather than on the previous selection.
  if (Button == mbRight) SelectNodeAtMouse(XTree(this), X, Y);
}

// ---------------------------------------------------------------------------------------------
// Details to model

void TfrmMain::edXApplicationChange(TObject*) {
  if (SyncDepth > 0) return;
  auto* Item = FocusedDynamicItem(this);
  // Submenus take no application. The text is passed through UnquotedPath before it is stored.
  if (Item && !dynamic_cast<TDynamicSubMenu*>(Item))
    Item->SetApplication(UnquotedPath(FormPart<TControl>(this, "edXApplication")->Text()));
}

void TfrmMain::edXParametersChange(TObject*) {
  if (SyncDepth > 0) return;
  auto* Item = FocusedDynamicItem(this);
  // As with the application, submenus never receive parameters from the field.
  if (Item && !dynamic_cast<TDynamicSubMenu*>(Item)) Item->SetParameters(FormPart<TControl>(this, "edXParameters")->Text());
}

void TfrmMain::edXMenuHintChange(TObject*) {
  if (SyncDepth > 0) return;
  // Every focused item takes the hint, including separators, whose hint field
  // RefreshDynamicDetails disables.
  if (auto* Item = FocusedDynamicItem(this)) Item->SetHint(FormPart<TControl>(this, "edXMenuHint")->Text());
}

void TfrmMain::chkXIncludeClick(TObject*) {
  if (SyncDepth > 0) return;
  // The check box maps to the item's Checked state. The custom draw shows unchecked items in grey
  // text.
  if (auto* Item = FocusedDynamicItem(this)) Item->SetChecked(FormPart<TCheckBox>(this, "chkXInclude")->Checked());
}

void TfrmMain::cbXFileTypeChange(TObject*) {
  auto* Item = FocusedDynamicItem(this);
  if (!Item || SyncDepth > 0) return;  // the box shows the model; only the user's choice moves the item
  if (TFileType* Type = FormPart<TFileTypeComboBox>(this, "cbXFileType")->GetFileType()) {
    Item->SetFileType(Type);
    if (!Item->Focused()) Item->Focus();
  }
}

// Runs after the file dialog of edXApplication. A false Action means the dialog was cancelled and
// nothing changes.
void TfrmMain::edXApplicationAfterDialog(TObject*, std::string& FileName, bool& Action) {
  auto* Item = FocusedDynamicItem(this);
  if (!Action || !Item) return;
  // A chosen file replaces the caption, the application and the icon together. Icon index 0 takes
  // the first icon inside the chosen file.
  Item->SetCaption(ApplicationCaption(FileName));
  Item->SetApplication(FileName);
  Item->SetIconFile(Item->Application());
  Item->SetIconIndex(0);
}

void TfrmMain::lblXMenuItemsClick(TObject*) {
  POINT P{};
  // The label has no anchor of its own, so the popup opens at the mouse position.
  GetCursorPos(&P);
  FormPart<TPopupMenu>(this, "pmXMenus")->Popup(P.x, P.y);
}

// ---------------------------------------------------------------------------------------------
// Adding

void TfrmMain::AddDynamicItem(const std::string& FileName) {
  TTreeView* Tree = XTree(this);
  // Only a manual add focuses the tree; a drop leaves the focus where the drop put it.
  if (FileName.empty() && Tree->CanFocus()) SetActiveControl(Tree);
  // The container suggested for a new item; null means the top level of the menu.
  auto* Container = static_cast<TDynamicMenuItems*>(NewItemContainer(DynamicMenu, true));
  TDynamicMenuItem* Item = (Container ? Container : DynamicMenu->GetItems())->AddItem();
  // A dropped file already supplies everything, so no file dialog is opened.
  if (!FileName.empty()) {
    FillDroppedItem(Item, FileName);
    Item->Focus();
    return;
  }
  Item->Focus();
  // A manual add opens the application's file dialog at once; edXApplicationAfterDialog fills the
  // new item.
  FormPart<TFilenameEdit>(this, "edXApplication")->DoClick();
  // The focused item is read again after the dialog. If it still has no application, typically
  // because the dialog was cancelled, it is deleted and no empty item is left.
  if (auto* Focused = FocusedDynamicItem(this); Focused && Focused->Application().empty()) delete Focused;
}

void TfrmMain::AddDynamicSubMenu() {
  auto* Container = static_cast<TDynamicMenuItems*>(NewItemContainer(DynamicMenu, true));
  TDynamicSubMenu* Item = (Container ? Container : DynamicMenu->GetItems())->AddSubMenu();
  Item->Focus();
  TTreeView* Tree = XTree(this);
  // The selection follows the model through OnDynamicFocusChange. Caption editing starts only when
  // the tree's selection really shows a submenu.
  if (dynamic_cast<TDynamicSubMenu*>(NodeItem(Tree->Selected()))) {
    if (Tree->CanFocus()) SetActiveControl(Tree);
    Tree->Selected()->EditText();
  }
  UpdateActions("ActiveX");
}

void TfrmMain::AddDynamicSeparator() {
  auto* Container = static_cast<TDynamicMenuItems*>(NewItemContainer(DynamicMenu, true));
  TDynamicMenuItem* Item = (Container ? Container : DynamicMenu->GetItems())->AddItem();
  // A separator is an ordinary item with the separator flag set; it is filled inside
  // BeginUpdate/EndUpdate like a dropped item.
  Item->BeginUpdate();
  Item->SetIsSeparator(true);
  Item->EndUpdate();
  Item->Focus();
}

void TfrmMain::AddDroppedDynamicFiles(TStrings* FileList) {
  // A null or empty list adds nothing.
  if (!FileList || FileList->Count() == 0) return;
  // The first file goes through AddDynamicItem, which fills and focuses it. The remaining files go
  // into the container that NewItemContainer(false) names; the lambda creates and fills each of
  // them.
  AddDynamicItem(FileList->Get(0));
  AddFurtherDroppedFiles(DynamicMenu, NewItemContainer(DynamicMenu, false), FileList,
                         [](TCustomMenuItems* Into, const std::string& Name) -> TCustomMenuItem* {
                           TDynamicMenuItem* Item = static_cast<TDynamicMenuItems*>(Into)->AddItem();
                           FillDroppedItem(Item, Name);
                           return Item;
                         });
}

// ---------------------------------------------------------------------------------------------
// Menu files

void TfrmMain::LoadMenuFile(const std::string& FileName, bool Modified) {
  // Into a scratch menu first: a file that fails to load leaves the shown items as they are.
  TDynamicMenu Scratch(FileTypes->FileTypes());
  {
    // The scratch read raises on an unreadable file before DynamicMenu is touched; the file is
    // then read a second time into the shown menu.
    TCorvIniFile Ini(FileName);
    Scratch.LoadFromIni(Ini, "Dynamic Items");
  }
  TCorvIniFile Ini(FileName);
  DynamicMenu->LoadFromIni(Ini, "Dynamic Items");
  // Opening a menu file passes true, because the items then differ from what was applied. Revert
  // passes false.
  DynamicMenu->SetModified(Modified);
  UpdateActions("Common");
}

void TfrmMain::SaveMenuFile(const std::string& FileName) {
  TCorvIniFile Ini(FileName);
  // A save to a menu file is no Apply: the modified state stays as it was, also on failure.
  struct TRestore {
    TDynamicMenu* Menu;
    bool Modified;
    ~TRestore() { Menu->SetModified(Modified); }
  } Restore{DynamicMenu, DynamicMenu->Modified()};
  DynamicMenu->SaveToIni(Ini, "Dynamic Items");
  // The changes are written to disk only by UpdateFile; a failure here still restores the modified
  // flag.
  Ini.UpdateFile();
  UpdateActions("Common");
}

namespace {

// Whether the file holds a section "Dynamic Items"; a file that cannot be read raises.
bool IsMenuFile(const std::string& FileName) {
  TCorvIniFile Ini(FileName);
  TStringList Sections;
  Ini.ReadSections(Sections);
  for (int I = 0; I < Sections.Count(); ++I)
    if (SameText(Sections.Get(I), "Dynamic Items")) return true;
  return false;
}

}  // namespace

void TfrmMain::OpenMenuFile(const std::string& FileName) {
  // A missing or foreign file changes neither the items nor the recent list, but for a recent
  // entry whose file is gone.
  auto* Recent = FormPart<TMRUManager>(this, "mruMenus");
  // A missing file is dropped from the recent list, whether or not it came from there.
  if (!FileExists(FileName)) {
    Recent->Remove(FileName);
    Application->MessageBox(Format(LoadResString(SMenuFileMissing), {FileName}), Application->Title(),
                            MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // A readable file without the section is refused. The recent list is left as it is, and no entry
  // is added.
  if (!IsMenuFile(FileName)) {
    Application->MessageBox(Format(LoadResString(SNotMenuFile), {FileName}), Application->Title(),
                            MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (XTree(this)->CanFocus()) SetActiveControl(XTree(this));
  // Loads with Modified true and then expands the whole tree. The file enters the recent list only
  // after the load succeeded; an exception from the load skips the line below.
  LoadMenuFile(FileName, true);
  ExpandAllNodes(XTree(this));
  FormPart<TMRUManager>(this, "mruMenus")->Add(FileName, 0);
}

// ---------------------------------------------------------------------------------------------
// Dragging inside the tree

void TfrmMain::tvXMenuStartDrag(TObject*, TDragObject*& DragObject) {
  TAdvTreeView* Tree = XTree(this);
  // Only a dynamic item can be dragged; any other start is cancelled.
  auto* Dynamic = dynamic_cast<TDynamicMenuItem*>(DragStartItem(Tree, DynamicMenu));
  if (!Dynamic) {
    CancelDrag();
    return;
  }
  // The drag object carries the dragged item; DragOver and DragDrop accept only this type.
  auto* Dragged = new TDraggedDynamicItem(Dynamic);
  DragObject = Dragged;
  SetNodeDragImage(Dragged, Tree);
}

void TfrmMain::tvXMenuDragOver(TObject*, TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  // With the extension disabled, the helper receives null and refuses every drop.
  auto* Dragged = IsExtensionEnabled() ? dynamic_cast<TDraggedDynamicItem*>(Source) : nullptr;
  Accept = MenuTreeDragOver(XTree(this), Dragged, X, Y, State, DropTargetShown);
}

void TfrmMain::tvXMenuDragDrop(TObject*, TObject* Source, int X, int Y) {
  auto* Dragged = IsExtensionEnabled() ? dynamic_cast<TDraggedDynamicItem*>(Source) : nullptr;
  MenuTreeDragDrop(XTree(this), Dragged, X, Y, DropTargetShown);
}

void TfrmMain::tvXMenuFilesDrop(TObject*, TStrings* FileList) {
  // Dropped files are ignored while the extension is disabled.
  if (IsExtensionEnabled()) AddDroppedDynamicFiles(FileList);
}

// ---------------------------------------------------------------------------------------------
// Drawing: inactive items grey, submenus bold, each item's picture in front of its text

void TfrmMain::tvXMenuAdvancedCustomDrawItem(TTreeView* Sender, TTreeNode* Node, TCustomDrawState State,
                                             TCustomDrawStage Stage, bool&, bool&) {
  auto* Item = dynamic_cast<TDynamicMenuItem*>(NodeItem(Node));
  if (!Item) return;
  // The pre-paint stage sets only colour and style; the picture is drawn in a later stage.
  if (Stage == cdPrePaint) {
    // Unchecked items turn grey, except when selected or focused, where the selection colours stay
    // readable.
    if (!Item->Checked() && !(State & (cdsSelected | cdsFocused))) Sender->Canvas().Font().SetColor(clGrayText);
    // The canvas font is shared between nodes, so bold is cleared first. Otherwise a submenu's
    // bold would carry over to the next node.
    TFontStyles Style = Sender->Canvas().Font().Style() & ~FontStyleBit(fsBold);
    if (dynamic_cast<TDynamicSubMenu*>(Item)) Style |= FontStyleBit(fsBold);
    Sender->Canvas().Font().SetStyle(Style);
    return;
  }
  // While a node is marked as drop target, glyph 2 of ilGlyphs replaces its own picture.
  if (IsMarkedDropTarget(Sender, Node, DropTargetShown))
    DrawNodeGlyph(Sender, Node, FormPart<TCustomImageList>(this, "ilGlyphs"), 2);
  else
    DrawNodePicture(Sender, Node, Item->Icon());
}

// ---------------------------------------------------------------------------------------------
// Actions

void BindSubmenuPage(TfrmMain* F) {
  TTreeView* Tree = XTree(F);
  // Every action of the page is bound through this, with the tree as its control.
  auto Bind = [F, Tree](const char* Name, std::function<void()> Execute, std::function<bool()> Enabled, TShortCut Keys,
                        const char* Button) { BindPageAction(F, Tree, Name, Execute, Enabled, Keys, Button); };
  auto Enabled = [F] { return ActiveXEnabled(F); };
  // ItemSelected and NotSeparator add a focused-item requirement to ActiveXEnabled. NotSeparator
  // also excludes separators.
  auto ItemSelected = [F] { return ActiveXEnabled(F) && FocusedDynamicItem(F) != nullptr; };
  auto NotSeparator = [F] {
    auto* Item = FocusedDynamicItem(F);
    return ActiveXEnabled(F) && Item && !Item->IsSeparator();
  };
  auto Ctrl = [](WORD Key) { return static_cast<TShortCut>(scCtrl | Key); };
  auto FocusTree = [F, Tree] {
    if (Tree->CanFocus()) F->SetActiveControl(Tree);
  };

  // The enabled check of actXAdd also enables or disables the tree itself, each time the actions
  // update.
  Bind("actXAdd", [F] { F->AddDynamicItem(); }, [F, Enabled, Tree] {
    Tree->SetEnabled(F->IsExtensionEnabled());
    return Enabled();
  }, VK_INSERT, "spbXNew");
  Bind("actXSub", [F] { F->AddDynamicSubMenu(); }, Enabled, scNone, "");
  Bind("actXSeparator", [F] { F->AddDynamicSeparator(); }, Enabled, scNone, "");
  Bind("actXDel", [F, FocusTree] {
    FocusTree();
    // Deletes the focused item only after the user confirms.
    if (auto* Item = FocusedDynamicItem(F); Item && ConfirmDeleteItem()) delete Item;
  }, ItemSelected, VK_DELETE, "spbXDelete");
  Bind("actXUp", [F] { MoveItemBy(F->DynamicMenu->Focused(), -1); }, [F, ItemSelected] {
    // Up needs a predecessor: index 0 disables it.
    return ItemSelected() && FocusedDynamicItem(F)->Index() >= 1;
  }, Ctrl(VK_UP), "spbXUp");
  Bind("actXDown", [F] { MoveItemBy(F->DynamicMenu->Focused(), 1); }, [F, ItemSelected] {
    auto* Item = FocusedDynamicItem(F);
    // Down needs a successor in the same collection. With 3 siblings, index 2 disables it.
    return ItemSelected() && Item->Index() < Item->GetCollection()->Count() - 1;
  }, Ctrl(VK_DOWN), "spbXDown");
  Bind("actXFind", [F] {
    if (auto* Item = FocusedDynamicItem(F)) ExploreApplicationFolder(Item->Application());
  }, [F, NotSeparator] { return NotSeparator() && !dynamic_cast<TDynamicSubMenu*>(FocusedDynamicItem(F)); },
       Ctrl('F'), "spbXFind");
  Bind("actXRemoveIcon", [F] {
    if (auto* Item = FocusedDynamicItem(F)) {
      Item->SetIconFile("");
      // Clears both the file and the index. The action is enabled only while the item still has an
      // icon file.
      Item->SetIconIndex(-2);
    }
  }, [F, NotSeparator] { return NotSeparator() && !FocusedDynamicItem(F)->IconFile().empty(); }, scNone, "");
  Bind("actXRename", [F, Tree] {
    if (Tree->Selected()) {
      if (Tree->CanFocus()) F->SetActiveControl(Tree);
      Tree->Selected()->EditText();
    }
    F->UpdateActions("ActiveX");
  }, NotSeparator, VK_F2, "");
  Bind("actXSort", [F] {
    TTreeItem* Focused = F->DynamicMenu->Focused();
    if (!Focused) return;
    // On a file type category the children are sorted; otherwise the focused item's siblings in
    // its collection are sorted.
    if (dynamic_cast<TCustomFileTypeCategory*>(Focused))
      Focused->Items()->Sort();
    else if (Focused->GetCollection())
      Focused->GetCollection()->Sort();
  }, [F, Enabled] { return Enabled() && F->DynamicMenu->Focused() != nullptr; }, scNone, "");
  Bind("actXMenuNew", [F] {
    // An empty menu is not cleared, and no question is asked.
    if (F->DynamicMenu->Items()->Count() == 0) return;
    if (Application->MessageBox("Clear all the existing menu items to start from nothing?", Application->Title(),
                                MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
      return;
    F->DynamicMenu->Items()->Clear();
  }, Enabled, scNone, "spbXMenu");
  Bind("actXMenuOpen", [F] {
    auto* Dialog = FormPart<TOpenDialog>(F, "OpenDialog");
    if (Dialog->Execute()) F->OpenMenuFile(Dialog->FileName);
  }, Enabled, scNone, "");
  Bind("actXMenuSave", [F] {
    auto* Dialog = FormPart<TSaveDialog>(F, "SaveDialog");
    if (!Dialog->Execute()) return;
    // The tree gets the focus before saving. The file enters the recent list only after
    // SaveMenuFile returned without raising.
    if (XTree(F)->CanFocus()) F->SetActiveControl(XTree(F));
    F->SaveMenuFile(Dialog->FileName);
    FormPart<TMRUManager>(F, "mruMenus")->Add(Dialog->FileName, 0);
  }, Enabled, scNone, "");
  Bind("actXMenuRevert", [F, FocusTree] {
    if (Application->MessageBox("Revert to the last saved version of menu structure?", Application->Title(),
                                MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
      return;
    FocusTree();
    // Revert reloads from the application's own ini file with Modified false. It is enabled only
    // while the menu is modified.
    F->LoadMenuFile(F->IniFileName(), false);
    ExpandAllNodes(XTree(F));
  }, [F, Enabled] { return Enabled() && F->DynamicMenu->Modified(); }, scNone, "");
  Bind("actXSelectIcon", [F] { SelectItemIcon(F); }, NotSeparator, Ctrl('I'), "spbXBitmap");
  Bind("actXMenuCustom", [] { ShowCustomDraw(); }, Enabled, scNone, "spbXCustom");

  // Popup menus list action names, with "-" as a separator. Each button entry gives a button, its
  // action and its drop-down menu; an empty string means none.
  BindPageMenus(F, {{"pmXMenus", {"actXAdd", "actXSub", "actXSeparator", "-", "actXRename", "actXDel", "actXFind", "-",
                                   "actXUp", "actXDown", "-", "actXMenuCustom", "actXSort", "-", "actQuickHint"}},
                     {"pmXAddItem", {"actXAdd", "actXSub", "actXSeparator"}},
                     {"pmXMenuScheme", {"actXMenuNew", "actXMenuOpen", "miReopen", "actXMenuSave", "actXMenuRevert"}},
                     {"pmXItemIcon", {"actXSelectIcon", "miReselectIcon", "actXRemoveIcon"}}},
                {{"spbXNew", "actXAdd", "pmXAddItem"}, {"spbXDelete", "actXDel", ""}, {"spbXBitmap", "actXSelectIcon", "pmXItemIcon"},
                 {"spbXFind", "actXFind", ""}, {"spbXCustom", "actXMenuCustom", ""}, {"spbXMenu", "", "pmXMenuScheme"},
                 {"spbXUp", "actXUp", ""}, {"spbXDown", "actXDown", ""}});
  // The page popup opens on the tree's context menu.
  Tree->SetPopupMenu(FormPart<TPopupMenu>(F, "pmXMenus"));
  InitRecentIcons(F);
  if (TMenuItem* Reopen = FormPart<TMenuItem>(F, "miReopen")) {
    Reopen->SetCaption("Open &Recent");
    FormPart<TMRUManager>(F, "mruMenus")->SetRecentMenu(Reopen);
  }

  // Menu files: the dialogs and the recent list.
  auto* Open = new TOpenDialog(F);
  // Named so that actXMenuOpen and actXMenuSave find the dialogs by name through FormPart.
  Open->SetName("OpenDialog");
  Open->Title = "Open menu";
  Open->Options |= ofFileMustExist;
  auto* Save = new TSaveDialog(F);
  Save->SetName("SaveDialog");
  Save->Title = "Save menu";
  Save->Options |= ofOverwritePrompt;
  // The save dialog is handled as a TOpenDialog, so both dialogs share one filter and default
  // extension.
  for (TOpenDialog* D : {static_cast<TOpenDialog*>(Open), static_cast<TOpenDialog*>(Save)}) {
    D->Filter = "Menu items files (*.ini)|*.ini";
    D->SetDefaultExt(".ini");
  }
  // A recent menu file opens through OpenMenuFile, which drops the entry when the file is gone.
  FormPart<TMRUManager>(F, "mruMenus")->OnClick = [F](TObject*, const std::string& RecentName, const std::string&, int) {
    F->OpenMenuFile(RecentName);
  };
}
