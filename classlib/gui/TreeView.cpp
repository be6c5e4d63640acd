// The tree view: nodes are objects held in the items' lParam; the view frees a node when comctl32
// deletes its item, except while the window is remade or a branch is moved.
#include "classlib/gui/TreeView.h"

#include <cstring>

namespace {

constexpr UINT ExpandActionMask = 0x0003;  // TVE_EXPAND, TVE_COLLAPSE or TVE_TOGGLE of an action

// Builds a TVITEMA aimed at the node's current item, always adding TVIF_HANDLE so the view locates
// the item by hItem. Callers check FItemId first, since hItem is taken as it stands.
TVITEMA NodeItem(TTreeNode* Node, UINT Mask) {
  TVITEMA Item{};
  Item.mask = Mask | TVIF_HANDLE;
  Item.hItem = Node->ItemId();
  return Item;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TTreeNode

TTreeNode::TTreeNode(TTreeNodes* AOwner) : FOwner(AOwner) {}

TTreeNode::~TTreeNode() {
  TTreeView* View = TreeView();
  // The view may still hold this node as the drag source or the pending right-click target;
  // clearing both keeps DoStartDrag and the NM_RCLICK case from using a node that is being freed.
  if (View->FDragNode == this) View->FDragNode = nullptr;
  if (View->FRClickNode == this) View->FRClickNode = nullptr;
  if (!FItemId) return;
  // Deleted directly: the item goes too, without freeing this node a second time.
  TVITEMA Item = NodeItem(this, TVIF_PARAM);
  // Notify reads the node back from itemOld.lParam, so a zero there is what makes its
  // TVN_DELETEITEMA case skip the delete.
  Item.lParam = 0;
  Send(TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&Item));
  const HTREEITEM Id = FItemId;
  FItemId = nullptr;
  // Child items go with this item, but their lParam still holds their nodes, so Notify frees those
  // unless FKeepNodes is set.
  Send(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(Id));
}

TTreeView* TTreeNode::TreeView() const { return FOwner->Owner(); }

LRESULT TTreeNode::Send(UINT Msg, WPARAM WParam, LPARAM LParam) const {
  return SendMessageA(FOwner->Handle(), Msg, WParam, LParam);
}

// Asks the view for the item in the given TVGN_ relation and maps it back to its node through the
// item's lParam. A node with no item, or a relation with no item, gives null.
TTreeNode* TTreeNode::Related(UINT Relation) const {
  if (!FItemId) return nullptr;
  return FOwner->GetNode(reinterpret_cast<HTREEITEM>(Send(TVM_GETNEXTITEM, Relation, reinterpret_cast<LPARAM>(FItemId))));
}

TTreeNode* TTreeNode::Parent() const { return Related(TVGN_PARENT); }
TTreeNode* TTreeNode::GetFirstChild() const { return Related(TVGN_CHILD); }
TTreeNode* TTreeNode::GetNextSibling() const { return Related(TVGN_NEXT); }
TTreeNode* TTreeNode::GetPrevSibling() const { return Related(TVGN_PREVIOUS); }

// Steps along the siblings from the first child, one message per step, so the cost grows with the
// child count; null when there are no children.
TTreeNode* TTreeNode::GetLastChild() const {
  TTreeNode* Child = GetFirstChild();
  while (Child)
    if (TTreeNode* Next = Child->GetNextSibling())
      Child = Next;
    else
      break;
  return Child;
}

// Pre-order successor: the first child if any, else the next sibling of this node or of the
// nearest ancestor that has one. E.g. in A{B{C}},D, GetNext of C finds no sibling for C or B, then
// returns A's next sibling D.
TTreeNode* TTreeNode::GetNext() const {
  if (TTreeNode* Child = GetFirstChild()) return Child;
  for (const TTreeNode* Node = this; Node; Node = Node->Parent())
    if (TTreeNode* Sibling = Node->GetNextSibling()) return Sibling;
  return nullptr;
}

namespace {

// A node's image index as the view takes it: -1 (no image) would be the view's callback index.
int ViewImage(int Index) { return Index == -1 ? I_IMAGENONE : Index; }

}  // namespace

// Fills every cached field, but the view applies only those named in Mask, so each setter changes
// one attribute. A node with no item keeps its values in the fields, and InsertItem copies them
// when the item is made.
void TTreeNode::UpdateItem(UINT Mask) {
  if (!FItemId) return;
  TVITEMA Item = NodeItem(this, Mask);
  Item.pszText = const_cast<char*>(FText.c_str());
  Item.iImage = ViewImage(FImageIndex);
  Item.iSelectedImage = ViewImage(FSelectedIndex);
  // The state image index goes in the state bits under TVIS_STATEIMAGEMASK; a negative index
  // writes zero there, meaning no state image.
  Item.state = FStateIndex >= 0 ? INDEXTOSTATEIMAGEMASK(FStateIndex) : 0;
  Item.stateMask = TVIS_STATEIMAGEMASK;
  Item.cChildren = FHasChildren ? 1 : 0;
  Send(TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&Item));
}

void TTreeNode::SetText(const std::string& Value) {
  // An equal value returns early, so no message is sent; the other index setters follow the same
  // rule.
  if (Value == FText) return;
  FText = Value;
  UpdateItem(TVIF_TEXT);
}

void TTreeNode::SetImageIndex(int Value) {
  if (Value == FImageIndex) return;
  FImageIndex = Value;
  UpdateItem(TVIF_IMAGE);
}

void TTreeNode::SetSelectedIndex(int Value) {
  if (Value == FSelectedIndex) return;
  FSelectedIndex = Value;
  UpdateItem(TVIF_SELECTEDIMAGE);
}

void TTreeNode::SetStateIndex(int Value) {
  if (Value == FStateIndex) return;
  FStateIndex = Value;
  UpdateItem(TVIF_STATE);
}

bool TTreeNode::HasChildren() const { return FHasChildren || GetFirstChild(); }

// Unlike the other setters this sends even when the value is unchanged. cChildren 1 tells the view
// the item has children, so it can show a button before any child item exists.
void TTreeNode::SetHasChildren(bool Value) {
  FHasChildren = Value;
  UpdateItem(TVIF_CHILDREN);
}

// Reads the live TVIS_EXPANDED bit; a node with no item reports false.
bool TTreeNode::Expanded() const {
  return FItemId && (Send(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(FItemId), TVIS_EXPANDED) & TVIS_EXPANDED);
}

// Goes through ExpandNode, so OnExpanding or OnCollapsing can refuse and OnExpanded or OnCollapsed
// fire.
void TTreeNode::SetExpanded(bool Value) {
  if (Value)
    Expand(false);
  else
    Collapse(false);
}

void TTreeNode::Expand(bool Recurse) { TreeView()->ExpandNode(this, true, Recurse); }
void TTreeNode::Collapse(bool Recurse) { TreeView()->ExpandNode(this, false, Recurse); }

bool TTreeNode::Selected() const {
  return FItemId && reinterpret_cast<HTREEITEM>(Send(TVM_GETNEXTITEM, TVGN_CARET, 0)) == FItemId;
}

// Clearing sends only when this node holds the caret, so deselecting a node that is not selected
// leaves the current selection alone.
void TTreeNode::SetSelected(bool Value) {
  if (Value)
    Send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(FItemId));
  else if (Selected())
    Send(TVM_SELECTITEM, TVGN_CARET, 0);
}

// True when every ancestor is expanded; scrolling is not checked, and a top-level node always
// passes.
bool TTreeNode::IsVisible() const {
  for (TTreeNode* P = Parent(); P; P = P->Parent())
    if (!P->Expanded()) return false;
  return true;
}

void TTreeNode::MakeVisible() { Send(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(FItemId)); }

int TTreeNode::Count() const {
  int N = 0;
  for (TTreeNode* C = GetFirstChild(); C; C = C->GetNextSibling()) ++N;
  return N;
}

// Walks Index siblings from the first child. A negative or too large index throws: with three
// children, Item(3) ends on null after three steps.
TTreeNode* TTreeNode::Item(int Index) const {
  TTreeNode* C = Index >= 0 ? GetFirstChild() : nullptr;
  for (int I = 0; C && I < Index; ++I) C = C->GetNextSibling();
  if (!C) throw ETreeViewError("List index out of bounds (%d)", {Index});
  return C;
}

// Counts the earlier siblings, so the first child, or the first top-level node, gives 0.
int TTreeNode::Index() const {
  int N = 0;
  for (TTreeNode* S = GetPrevSibling(); S; S = S->GetPrevSibling()) ++N;
  return N;
}

// A top-level node gives 0, its children 1, and so on.
int TTreeNode::Level() const {
  int N = 0;
  for (TTreeNode* P = Parent(); P; P = P->Parent()) ++N;
  return N;
}

// Position in the pre-order walk from the first top-level node, one GetNext per step. A node not
// reached gives the number of nodes visited, the total.
int TTreeNode::AbsoluteIndex() const {
  int N = 0;
  for (TTreeNode* Node = FOwner->GetFirstNode(); Node && Node != this; Node = Node->GetNext()) ++N;
  return N;
}

// Tests strict ancestors only, so a node is never its own parent here, and null gives false.
bool TTreeNode::HasAsParent(TTreeNode* Value) const {
  if (!Value) return false;
  for (TTreeNode* P = Parent(); P; P = P->Parent())
    if (P == Value) return true;
  return false;
}

// Deletes the item and its branch while keeping the node objects, then reinserts the saved branch
// at the new place. The nodes and pointers to them survive, every item handle changes, and
// expanded and selected states come back from the snapshot.
void TTreeNode::MoveTo(TTreeNode* Destination, TNodeAttachMode Mode) {
  // Inserting a node before itself leaves it where it is.
  if (Destination == this && Mode == naInsert) return;
  const bool AsChild = Mode == naAddChild || Mode == naAddChildFirst;
  // With a null Destination, the sibling modes put the node at top level.
  TTreeNode* NewParent = AsChild ? Destination : (Destination ? Destination->Parent() : nullptr);
  // Refuses to move the node under itself or any of its descendants, since that target would be
  // deleted with the branch.
  if (NewParent == this || (NewParent && NewParent->HasAsParent(this)))
    throw ETreeViewError("Cannot move a node into its own branch");
  TTreeView* View = TreeView();
  TTreeView::TSavedNode Saved = View->SaveNode(this);
  View->RemoveKeepingNodes(this);
  HTREEITEM After = (Mode == naAddFirst || Mode == naAddChildFirst) ? TVI_FIRST : TVI_LAST;
  // The predecessor is read after the removal, so a node just before Destination still lands
  // right. E.g. A,B,C: moving A before C removes A, C's previous sibling is B, and A goes after B.
  if (Mode == naInsert && Destination) {
    TTreeNode* Prev = Destination->GetPrevSibling();
    After = Prev ? Prev->FItemId : TVI_FIRST;
  }
  View->RestoreNode(Saved, NewParent ? NewParent->FItemId : TVI_ROOT, After);
}

void TTreeNode::Delete() {
  // With no item there is no deletion notice to free the node, so it is freed here.
  if (!FItemId) {
    delete this;
    return;
  }
  // The item's deletion frees this node and its children.
  Send(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(FItemId));
}

// Re-reads the first child after each delete, since the deleted item has left the view; stops when
// none is left.
void TTreeNode::DeleteChildren() {
  while (TTreeNode* Child = GetFirstChild()) Child->Delete();
}

// Focuses the view first when it can take the focus. Returns whether the view opened an edit box,
// which CanEdit may refuse through TVN_BEGINLABELEDITA.
bool TTreeNode::EditText() {
  TTreeView* View = TreeView();
  if (View->CanFocus() && !View->Focused()) View->SetFocus();
  return Send(TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(FItemId)) != 0;
}

void TTreeNode::EndEdit(bool Cancel) { Send(TVM_ENDEDITLABELNOW, Cancel ? TRUE : FALSE, 0); }

RECT TTreeNode::DisplayRect(bool TextOnly) const {
  RECT R{0, 0, 0, 0};
  if (!FItemId) return R;
  std::memcpy(&R, &FItemId, sizeof(FItemId));  // the message takes the item in the rectangle
  // A failed request, such as for an item inside a collapsed branch, returns an empty rectangle
  // rather than the handle bytes left in R.
  if (!Send(TVM_GETITEMRECT, TextOnly ? TRUE : FALSE, reinterpret_cast<LPARAM>(&R))) R = RECT{0, 0, 0, 0};
  return R;
}

// Copies text, data and the three image indices through the setters, so the live item follows;
// FHasChildren and the position are not copied. Other sources go to the base class.
void TTreeNode::Assign(TPersistent* Source) {
  if (auto* Node = dynamic_cast<TTreeNode*>(Source)) {
    SetText(Node->FText);
    FData = Node->FData;
    SetImageIndex(Node->FImageIndex);
    SetSelectedIndex(Node->FSelectedIndex);
    SetStateIndex(Node->FStateIndex);
    return;
  }
  TPersistent::Assign(Source);
}

void TTreeNode::FillFromStrings(const TStrings& Lines) { FOwner->FillFromStrings(Lines, this); }

// ---------------------------------------------------------------------------------------------
// TTreeNodes

TTreeNodes::TTreeNodes(TTreeView* AOwner) : FOwner(AOwner) {}
TTreeNodes::~TTreeNodes() = default;

HWND TTreeNodes::Handle() const { return FOwner->Handle(); }

// Counts every item in the view at all levels, not only the top-level ones.
int TTreeNodes::Count() const { return static_cast<int>(SendMessageA(Handle(), TVM_GETCOUNT, 0, 0)); }

// Maps an item handle to its node through lParam. A null handle, a failed lookup, or an item whose
// lParam was zeroed by the node destructor gives null.
TTreeNode* TTreeNodes::GetNode(HTREEITEM ItemId) const {
  if (!ItemId) return nullptr;
  TVITEMA Item{};
  Item.mask = TVIF_HANDLE | TVIF_PARAM;
  Item.hItem = ItemId;
  if (!SendMessageA(Handle(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&Item))) return nullptr;
  return reinterpret_cast<TTreeNode*>(Item.lParam);
}

TTreeNode* TTreeNodes::GetFirstNode() const {
  return GetNode(reinterpret_cast<HTREEITEM>(SendMessageA(Handle(), TVM_GETNEXTITEM, TVGN_ROOT, 0)));
}

// Indexes in pre-order over the whole tree, as AbsoluteIndex counts. Each call walks from the
// start, so visiting every index in a loop costs quadratic steps.
TTreeNode* TTreeNodes::Item(int Index) const {
  TTreeNode* Node = Index >= 0 ? GetFirstNode() : nullptr;
  for (int I = 0; Node && I < Index; ++I) Node = Node->GetNext();
  if (!Node) throw ETreeViewError("List index out of bounds (%d)", {Index});
  return Node;
}

// Creates the view item for an existing node and links the two ways: lParam holds the node,
// FItemId the item. Both new nodes and nodes reinserted by RestoreNode pass here. If the view
// refuses, it throws and FItemId is left as it was.
TTreeNode* TTreeNodes::InsertItem(TTreeNode* Node, HTREEITEM Parent, HTREEITEM After) {
  TVINSERTSTRUCTA Insert{};
  Insert.hParent = Parent;
  Insert.hInsertAfter = After;
  TVITEMA& Item = Insert.item;
  Item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  Item.pszText = const_cast<char*>(Node->FText.c_str());
  Item.lParam = reinterpret_cast<LPARAM>(Node);
  Item.iImage = ViewImage(Node->FImageIndex);
  Item.iSelectedImage = ViewImage(Node->FSelectedIndex);
  // State bits are sent only for a set state index, so a new item otherwise keeps the view's
  // default state.
  if (Node->FStateIndex >= 0) {
    Item.mask |= TVIF_STATE;
    Item.state = INDEXTOSTATEIMAGEMASK(Node->FStateIndex);
    Item.stateMask = TVIS_STATEIMAGEMASK;
  }
  // cChildren is sent only when the flag is set, so other items show a button only for the child
  // items they really have.
  if (Node->FHasChildren) {
    Item.mask |= TVIF_CHILDREN;
    Item.cChildren = 1;
  }
  const auto Id = reinterpret_cast<HTREEITEM>(SendMessageA(Handle(), TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&Insert)));
  if (!Id) throw ETreeViewError("Failed to insert a tree view item");
  Node->FItemId = Id;
  return Node;
}

// Resolves parent and position from the mode: child modes put the new node under Node, sibling
// modes use Node's parent, and naInsert places it just before Node. E.g. naInsert on the first
// child of P finds no previous item, so After becomes TVI_FIRST.
TTreeNode* TTreeNodes::InternalAddObject(TTreeNode* Node, const std::string& S, void* Data, TNodeAttachMode Mode) {
  const HWND Wnd = Handle();
  HTREEITEM Parent = TVI_ROOT;
  HTREEITEM After = (Mode == naAddFirst || Mode == naAddChildFirst) ? TVI_FIRST : TVI_LAST;
  if (Mode == naAddChild || Mode == naAddChildFirst) {
    // A null Node in a child mode adds at top level.
    if (Node) Parent = Node->FItemId;
  } else if (Node) {
    // A top-level Node has no parent item, so Parent stays TVI_ROOT.
    if (const auto P = reinterpret_cast<HTREEITEM>(SendMessageA(Wnd, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(Node->FItemId))))
      Parent = P;
    if (Mode == naInsert) {
      const auto Prev = reinterpret_cast<HTREEITEM>(SendMessageA(Wnd, TVM_GETNEXTITEM, TVGN_PREVIOUS, reinterpret_cast<LPARAM>(Node->FItemId)));
      After = Prev ? Prev : TVI_FIRST;
    }
  }
  auto* New = new TTreeNode(this);
  New->FText = S;
  New->FData = Data;
  // If the insert fails, no item owns the node yet, so it is freed here before the exception goes
  // on.
  try {
    return InsertItem(New, Parent, After);
  } catch (...) {
    delete New;
    throw;
  }
}

TTreeNode* TTreeNodes::AddObject(TTreeNode* Sibling, const std::string& S, void* Data) {
  return InternalAddObject(Sibling, S, Data, naAdd);
}
TTreeNode* TTreeNodes::AddFirst(TTreeNode* Sibling, const std::string& S) {
  return InternalAddObject(Sibling, S, nullptr, naAddFirst);
}
TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const std::string& S, void* Data) {
  return InternalAddObject(Parent, S, Data, naAddChild);
}
TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* Parent, const std::string& S) {
  return InternalAddObject(Parent, S, nullptr, naAddChildFirst);
}
TTreeNode* TTreeNodes::InsertObject(TTreeNode* Sibling, const std::string& S, void* Data) {
  return InternalAddObject(Sibling, S, Data, naInsert);
}

// Without a window the nodes exist only in FSaved, so those are freed. With one, deleting TVI_ROOT
// removes every item and Notify frees each node, with redraw held off for the whole delete.
void TTreeNodes::Clear() {
  if (!FOwner->HandleAllocated()) {
    FOwner->FreeSaved(FOwner->FSaved);
    return;
  }
  auto Scope = UpdateScope(*this);
  SendMessageA(Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
}

// Nested calls count; only the outermost turns drawing off. E.g. Begin, Begin, End leaves redraw
// off, and the second End turns it on and repaints. Without a window the count still moves but no
// message is sent.
void TTreeNodes::BeginUpdate() {
  if (FUpdateCount++ == 0 && FOwner->HandleAllocated()) SendMessageA(Handle(), WM_SETREDRAW, FALSE, 0);
}

void TTreeNodes::EndUpdate() {
  // An End with no matching Begin is ignored, so the count never goes below zero.
  if (FUpdateCount == 0 || --FUpdateCount > 0 || !FOwner->HandleAllocated()) return;
  SendMessageA(Handle(), WM_SETREDRAW, TRUE, 0);
  InvalidateRect(Handle(), nullptr, TRUE);
}

// Replaces the children of Parent, or the whole tree when Parent is null, with one child per line
// carrying the line's object as Data, all under one redraw scope.
void TTreeNodes::FillFromStrings(const TStrings& Lines, TTreeNode* Parent) {
  auto Scope = UpdateScope(*this);
  if (Parent)
    Parent->DeleteChildren();
  else
    Clear();
  for (int I = 0; I < Lines.Count(); ++I) AddChildObject(Parent, Lines.Get(I), Lines.Objects(I));
}

// ---------------------------------------------------------------------------------------------
// TTreeView

const TClassInfo& TTreeView::StaticClassInfo() {
  // Names the view's properties and events for TClassInfo, with TWinControl's info as the parent;
  // RightClickSelect is a plain field, so it is reached through lambdas.
  static const TClassInfo Info{
      "TTreeView",
      &TWinControl::StaticClassInfo(),
      {ComponentProp<TTreeView, TCustomImageList>("Images", &TTreeView::Images, &TTreeView::SetImages),
       ComponentProp<TTreeView, TCustomImageList>("StateImages", &TTreeView::StateImages, &TTreeView::SetStateImages),
       IntProp<TTreeView>("Indent", &TTreeView::Indent, &TTreeView::SetIndent),
       BoolProp<TTreeView>("HideSelection", &TTreeView::HideSelection, &TTreeView::SetHideSelection),
       BoolProp<TTreeView>("ReadOnly", &TTreeView::ReadOnly, &TTreeView::SetReadOnly),
       BoolProp<TTreeView>("ShowButtons", &TTreeView::ShowButtons, &TTreeView::SetShowButtons),
       BoolProp<TTreeView>("ShowLines", &TTreeView::ShowLines, &TTreeView::SetShowLines),
       BoolProp<TTreeView>("ShowRoot", &TTreeView::ShowRoot, &TTreeView::SetShowRoot),
       BoolProp<TTreeView>("RightClickSelect", [](TTreeView& T) { return T.RightClickSelect; },
                           [](TTreeView& T, bool V) { T.RightClickSelect = V; })},
      {EventProp<TTreeView>("OnChange", &TTreeView::OnChange), EventProp<TTreeView>("OnEditing", &TTreeView::OnEditing),
       EventProp<TTreeView>("OnEdited", &TTreeView::OnEdited),
       EventProp<TTreeView>("OnExpanding", &TTreeView::OnExpanding),
       EventProp<TTreeView>("OnCollapsing", &TTreeView::OnCollapsing),
       EventProp<TTreeView>("OnExpanded", &TTreeView::OnExpanded),
       EventProp<TTreeView>("OnCollapsed", &TTreeView::OnCollapsed),
       EventProp<TTreeView>("OnAdvancedCustomDrawItem", &TTreeView::OnAdvancedCustomDrawItem)},
      MakeComponent<TTreeView>};
  return Info;
}

TTreeView::TTreeView(TComponent* AOwner) : TWinControl(AOwner), FItems(this) {
  FWidth = 121;
  FHeight = 97;
  TabStop = true;
  SetBorderStyle(bsSingle);
  // Any font change made inside OnAdvancedCustomDrawItem sets this flag, which CustomDraw reads to
  // decide whether to select the canvas font into the item's DC.
  FCanvas.Font().OnChange = [this](TObject*) { FCanvasFontChanged = true; };
}

// Nodes left in FSaved are freed after the window is gone; setting both image lists to null
// removes the view's change and free registrations.
TTreeView::~TTreeView() {
  DestroyHandle();
  FreeSaved(FSaved);
  SetImages(nullptr);
  SetStateImages(nullptr);
}

// The style bits come from the cached flags, so a remade window keeps them; labels are editable
// unless ReadOnly, and the selection stays drawn unless HideSelection.
void TTreeView::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  P.SysClassName = WC_TREEVIEWA;
  if (FShowButtons) P.Style |= TVS_HASBUTTONS;
  if (FShowLines) P.Style |= TVS_HASLINES;
  if (FShowRoot) P.Style |= TVS_LINESATROOT;
  if (!FReadOnly) P.Style |= TVS_EDITLABELS;
  if (!FHideSelection) P.Style |= TVS_SHOWSELALWAYS;
}

void TTreeView::CreateWnd() {
  TWinControl::CreateWnd();
  // ANSI format, to match the A messages and TVITEMA structures used throughout.
  SendMessageA(FHandle, TVM_SETUNICODEFORMAT, FALSE, 0);
  // A negative FIndent is not sent, leaving the view's own default indent.
  if (FIndent >= 0) SendMessageA(FHandle, TVM_SETINDENT, static_cast<WPARAM>(FIndent), 0);
  ApplyImageList(TVSIL_NORMAL);
  ApplyImageList(TVSIL_STATE);
  // Branches saved by DestroyWnd are reinserted; swapping into a local first empties FSaved, so it
  // no longer lists nodes that items now own.
  if (FSaved.empty()) return;
  std::vector<TSavedNode> Saved;
  Saved.swap(FSaved);
  auto Scope = UpdateScope(FItems);
  for (const TSavedNode& S : Saved) RestoreNode(S, TVI_ROOT, TVI_LAST);
}

// Snapshots each top-level branch into FSaved before the window goes and sets FKeepNodes, so the
// deletion notices only clear FItemId instead of freeing nodes; CreateWnd then reinserts them.
void TTreeView::DestroyWnd() {
  if (HandleAllocated()) {
    // An older snapshot is freed first, so its nodes are not lost when FSaved is rebuilt.
    FreeSaved(FSaved);
    for (TTreeNode* Node = FItems.GetFirstNode(); Node; Node = Node->GetNextSibling()) FSaved.push_back(SaveNode(Node));
    FKeepNodes = true;
    try {
      TWinControl::DestroyWnd();
    } catch (...) {
      FKeepNodes = false;
      throw;
    }
    FKeepNodes = false;
    // Items whose deletion was not reported lose their handles all the same.
    std::function<void(const std::vector<TSavedNode>&)> Forget = [&](const std::vector<TSavedNode>& List) {
      for (const TSavedNode& S : List) {
        S.Node->FItemId = nullptr;
        Forget(S.Children);
      }
    };
    Forget(FSaved);
    return;
  }
  TWinControl::DestroyWnd();
}

// Records the node, its expanded and selected state and, recursively, its children in order. The
// snapshot holds only pointers, so the nodes must stay alive until it is restored or freed.
TTreeView::TSavedNode TTreeView::SaveNode(TTreeNode* Node) {
  TSavedNode S{Node, Node->Expanded(), Node->Selected(), {}};
  for (TTreeNode* C = Node->GetFirstChild(); C; C = C->GetNextSibling()) S.Children.push_back(SaveNode(C));
  return S;
}

// Inserts the node, then its children at the end one by one, so the saved order is kept; expansion
// comes after the children exist so the item has something to open.
void TTreeView::RestoreNode(const TSavedNode& Saved, HTREEITEM Parent, HTREEITEM After) {
  FItems.InsertItem(Saved.Node, Parent, After);
  for (const TSavedNode& C : Saved.Children) RestoreNode(C, Saved.Node->FItemId, TVI_LAST);
  // FManualNotify makes Notify ignore the expand notices, so restoring fires no OnExpanding or
  // OnExpanded. The old value is put back rather than cleared, so an outer setting survives.
  const bool Manual = FManualNotify;
  FManualNotify = true;
  if (Saved.Expanded) SendMessageA(FHandle, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(Saved.Node->FItemId));
  FManualNotify = Manual;
  if (Saved.Selected) SendMessageA(FHandle, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(Saved.Node->FItemId));
}

// Deletes the item and all its descendants while FKeepNodes makes Notify only clear each FItemId.
// The flag is reset on both the normal and the exception path.
void TTreeView::RemoveKeepingNodes(TTreeNode* Node) {
  FKeepNodes = true;
  const HTREEITEM Id = Node->FItemId;
  try {
    SendMessageA(Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(Id));
  } catch (...) {
    FKeepNodes = false;
    throw;
  }
  FKeepNodes = false;
}

// Frees children before their parent. FItemId is cleared first, so each destructor sends no view
// messages and only clears the drag and right-click pointers.
void TTreeView::FreeSaved(std::vector<TSavedNode>& Saved) {
  for (TSavedNode& S : Saved) {
    FreeSaved(S.Children);
    S.Node->FItemId = nullptr;
    delete S.Node;
  }
  Saved.clear();
}

// Asks OnExpanding or OnCollapsing first; only if allowed is TVM_EXPAND sent with FManualNotify
// set, so Notify neither asks nor reports again, and OnExpanded or OnCollapsed is fired here.
// Recursion goes on to the children even when this node was refused.
void TTreeView::ExpandNode(TTreeNode* Node, bool Expand, bool Recurse) {
  if (Expand ? CanExpand(Node) : CanCollapse(Node)) {
    FManualNotify = true;
    SendMessageA(Handle(), TVM_EXPAND, Expand ? TVE_EXPAND : TVE_COLLAPSE, reinterpret_cast<LPARAM>(Node->FItemId));
    FManualNotify = false;
    Expanded(Node, Expand);
  }
  if (Recurse)
    for (TTreeNode* C = Node->GetFirstChild(); C; C = C->GetNextSibling()) ExpandNode(C, Expand, true);
}

// Null when no item holds the caret.
TTreeNode* TTreeView::Selected() {
  return FItems.GetNode(reinterpret_cast<HTREEITEM>(SendMessageA(Handle(), TVM_GETNEXTITEM, TVGN_CARET, 0)));
}

void TTreeView::SetSelected(TTreeNode* Value) {
  SendMessageA(Handle(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(Value ? Value->FItemId : nullptr));
}

TTreeNode* TTreeView::DropTarget() {
  return FItems.GetNode(reinterpret_cast<HTREEITEM>(SendMessageA(Handle(), TVM_GETNEXTITEM, TVGN_DROPHILITE, 0)));
}

void TTreeView::SetDropTarget(TTreeNode* Value) {
  SendMessageA(Handle(), TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(Value ? Value->FItemId : nullptr));
}

TTreeNode* TTreeView::TopItem() {
  return FItems.GetNode(reinterpret_cast<HTREEITEM>(SendMessageA(Handle(), TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0)));
}

bool TTreeView::IsEditing() { return HandleAllocated() && SendMessageA(FHandle, TVM_GETEDITCONTROL, 0, 0) != 0; }

// Only hits on the item itself count, that is its icon, label or state icon as TVHT_ONITEM covers;
// points in the indent, on the button or right of the label give null.
TTreeNode* TTreeView::GetNodeAt(int X, int Y) {
  TVHITTESTINFO Info{};
  Info.pt = POINT{X, Y};
  const auto Id = reinterpret_cast<HTREEITEM>(SendMessageA(Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&Info)));
  return Id && (Info.flags & TVHT_ONITEM) ? FItems.GetNode(Id) : nullptr;
}

// Turns each TVHT_ flag into its ht bit and adds htOnItem when any on-item flag is set. E.g. a
// point on the label sets TVHT_ONITEMLABEL, giving htOnLabel and htOnItem.
THitTests TTreeView::GetHitTestInfoAt(int X, int Y) {
  TVHITTESTINFO Info{};
  Info.pt = POINT{X, Y};
  SendMessageA(Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&Info));
  static const std::pair<UINT, unsigned> Map[] = {
      {TVHT_ABOVE, htAbove},           {TVHT_BELOW, htBelow},         {TVHT_NOWHERE, htNowhere},
      {TVHT_ONITEMBUTTON, htOnButton}, {TVHT_ONITEMICON, htOnIcon},   {TVHT_ONITEMINDENT, htOnIndent},
      {TVHT_ONITEMLABEL, htOnLabel},   {TVHT_ONITEMRIGHT, htOnRight}, {TVHT_ONITEMSTATEICON, htOnStateIcon},
      {TVHT_TOLEFT, htToLeft},         {TVHT_TORIGHT, htToRight}};
  THitTests Result = 0;
  for (const auto& [Flag, Bit] : Map)
    if (Info.flags & Flag) Result |= Bit;
  if (Info.flags & TVHT_ONITEM) Result |= htOnItem;
  return Result;
}

// Both repaint the tree once, not once per node.
void TTreeView::FullExpand() {
  auto Scope = UpdateScope(FItems);
  // Only top-level nodes are walked here; Expand(true) carries each one down its own branch.
  for (TTreeNode* Node = FItems.GetFirstNode(); Node; Node = Node->GetNextSibling()) Node->Expand(true);
}

void TTreeView::FullCollapse() {
  auto Scope = UpdateScope(FItems);
  for (TTreeNode* Node = FItems.GetFirstNode(); Node; Node = Node->GetNextSibling()) Node->Collapse(true);
}

// Without a window nothing is sent; CreateWnd calls this again once the window exists.
void TTreeView::ApplyImageList(WPARAM Kind) {
  if (!HandleAllocated()) return;
  TCustomImageList* List = Kind == TVSIL_STATE ? FStateImages : FImages;
  const HIMAGELIST Wanted = List ? List->Handle() : nullptr;
  // The list follows its handle: a list that made a new one is shown again.
  if (reinterpret_cast<HIMAGELIST>(SendMessageA(FHandle, TVM_GETIMAGELIST, Kind, 0)) == Wanted) return;
  SendMessageA(FHandle, TVM_SETIMAGELIST, Kind, reinterpret_cast<LPARAM>(Wanted));
  InvalidateRect(FHandle, nullptr, TRUE);
}

// Moves the free and change registrations from the old list to the new, keyed by the field's
// address, so each list calls ApplyImageList for its own kind when it changes. The same list again
// does nothing.
void TTreeView::SetImageList(TCustomImageList*& Field, TCustomImageList* Value, WPARAM Kind) {
  if (Value == Field) return;
  if (Field) {
    Field->RemoveFreeNotification(this);
    Field->UnRegisterChanges(&Field);
  }
  Field = Value;
  if (Value) {
    Value->FreeNotification(this);
    Value->RegisterChanges(&Field, [this, Kind] { ApplyImageList(Kind); });
  }
  ApplyImageList(Kind);
}

void TTreeView::SetImages(TCustomImageList* Value) { SetImageList(FImages, Value, TVSIL_NORMAL); }
void TTreeView::SetStateImages(TCustomImageList* Value) { SetImageList(FStateImages, Value, TVSIL_STATE); }

// When a linked image list is removed, its pointer is dropped and the view's list of that kind is
// cleared.
void TTreeView::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FImages) {
    FImages = nullptr;
    ApplyImageList(TVSIL_NORMAL);
  }
  if (AComponent == FStateImages) {
    FStateImages = nullptr;
    ApplyImageList(TVSIL_STATE);
  }
}

// With a window the live indent is returned, so a setting below zero, which CreateWnd does not
// send, reads back as the view's own default.
int TTreeView::Indent() {
  return HandleAllocated() ? static_cast<int>(SendMessageA(FHandle, TVM_GETINDENT, 0, 0)) : FIndent;
}

void TTreeView::SetIndent(int Value) {
  if (Value == Indent()) return;
  FIndent = Value;
  if (HandleAllocated()) SendMessageA(FHandle, TVM_SETINDENT, static_cast<WPARAM>(Value), 0);
}

// Stores the flag, then sets or clears the style bit on the window. On is the bit's state, passed
// inverted for HideSelection and ReadOnly because their styles mean the opposite.
void TTreeView::SetStyleFlag(bool& Field, bool Value, DWORD Style, bool On) {
  if (Value == Field) return;
  Field = Value;
  UpdateWindowStyle(Style, On);
}

void TTreeView::SetHideSelection(bool Value) { SetStyleFlag(FHideSelection, Value, TVS_SHOWSELALWAYS, !Value); }
void TTreeView::SetReadOnly(bool Value) { SetStyleFlag(FReadOnly, Value, TVS_EDITLABELS, !Value); }
void TTreeView::SetShowButtons(bool Value) { SetStyleFlag(FShowButtons, Value, TVS_HASBUTTONS, Value); }
void TTreeView::SetShowLines(bool Value) { SetStyleFlag(FShowLines, Value, TVS_HASLINES, Value); }
void TTreeView::SetShowRoot(bool Value) { SetStyleFlag(FShowRoot, Value, TVS_LINESATROOT, Value); }

// Each Can hook starts from Allow true, so with no handler every request passes.
bool TTreeView::CanEdit(TTreeNode* Node) {
  bool Allow = true;
  if (OnEditing) OnEditing(this, Node, Allow);
  return Allow;
}

// A null pszText means the view cancelled the edit, so the node keeps its text. OnEdited may
// change S before it is stored through SetText.
void TTreeView::Edit(const TVITEMA& Item) {
  TTreeNode* Node = FItems.GetNode(Item.hItem);
  if (!Item.pszText || !Node) return;
  std::string S = Item.pszText;
  if (OnEdited) OnEdited(this, Node, S);
  Node->SetText(S);
}

bool TTreeView::CanExpand(TTreeNode* Node) {
  bool Allow = true;
  if (OnExpanding) OnExpanding(this, Node, Allow);
  return Allow;
}

bool TTreeView::CanCollapse(TTreeNode* Node) {
  bool Allow = true;
  if (OnCollapsing) OnCollapsing(this, Node, Allow);
  return Allow;
}

void TTreeView::Expanded(TTreeNode* Node, bool Expand) {
  if (Expand && OnExpanded) OnExpanded(this, Node);
  if (!Expand && OnCollapsed) OnCollapsed(this, Node);
}

void TTreeView::Change(TTreeNode* Node) {
  if (OnChange) OnChange(this, Node);
}

// Offered only when DoStartDrag made an image from the view.
TDragImageList* TTreeView::GetDragImages() { return FDragImage.Count() > 0 ? &FDragImage : nullptr; }

// FDragNode is set only for drags the view starts in automatic mode; otherwise the node under the
// cursor is used. The old drag image handle is cleared first.
void TTreeView::DoStartDrag(TDragObject*& DragObject) {
  FDragImage.SetHandle(nullptr);
  TTreeNode* Node = FDragNode;
  if (!Node) {
    POINT P{0, 0};
    GetCursorPos(&P);
    P = ScreenToClient(P);
    Node = GetNodeAt(P.x, P.y);
  }
  if (Node && UsesOwnDragImage()) {
    const auto Image = reinterpret_cast<HIMAGELIST>(SendMessageA(Handle(), TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(Node->FItemId)));
    if (Image) {
      FDragImage.SetHandle(Image);
      FDragImage.SetDragImage(0, 2, 2);
    }
  }
  TWinControl::DoStartDrag(DragObject);
}

// Forgets the drag node, so the next drag looks it up again.
void TTreeView::DoEndDrag(TObject* Target, int X, int Y) {
  FDragNode = nullptr;
  TWinControl::DoEndDrag(Target, X, Y);
}

// Per-item notices are asked for only when OnAdvancedCustomDrawItem is assigned. For each item the
// state flags become a TCustomDrawState and the canvas borrows the notice's DC for the handler
// call only.
LRESULT TTreeView::CustomDraw(NMTVCUSTOMDRAW& Draw) {
  NMCUSTOMDRAW& D = Draw.nmcd;
  if (D.dwDrawStage == CDDS_PREPAINT) return OnAdvancedCustomDrawItem ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
  const bool Pre = D.dwDrawStage == CDDS_ITEMPREPAINT;
  // Stages other than item pre-paint and post-paint draw by default.
  if ((!Pre && D.dwDrawStage != CDDS_ITEMPOSTPAINT) || !OnAdvancedCustomDrawItem) return CDRF_DODEFAULT;
  auto* Node = reinterpret_cast<TTreeNode*>(D.lItemlParam);
  // Items whose lParam holds no node draw normally.
  if (!Node) return CDRF_DODEFAULT;
  static const std::pair<UINT, unsigned> Map[] = {
      {CDIS_SELECTED, cdsSelected}, {CDIS_GRAYED, cdsGrayed}, {CDIS_DISABLED, cdsDisabled},
      {CDIS_CHECKED, cdsChecked},   {CDIS_FOCUS, cdsFocused}, {CDIS_DEFAULT, cdsDefault},
      {CDIS_HOT, cdsHot},           {CDIS_MARKED, cdsMarked}, {CDIS_INDETERMINATE, cdsIndeterminate}};
  TCustomDrawState State = 0;
  for (const auto& [Flag, Bit] : Map)
    if (D.uItemState & Flag) State |= Bit;
  FCanvas.SetHandle(D.hdc);
  // The canvas is reset to the view's font and color so the handler's changes can be seen: the
  // font through FCanvasFontChanged, the brush by comparing with Color().
  if (Pre) {
    FCanvas.Font().Assign(&Font());
    FCanvas.Brush().SetColor(Color());
    // Cleared after Assign, since Assign itself fires the font's OnChange and would set the flag.
    FCanvasFontChanged = false;
  }
  bool PaintImages = true, DefaultDraw = true;
  try {
    OnAdvancedCustomDrawItem(this, Node, State, Pre ? cdPrePaint : cdPostPaint, PaintImages, DefaultDraw);
  } catch (...) {
    // The DC is taken from the canvas before the exception goes on.
    FCanvas.SetHandle(nullptr);
    throw;
  }
  LRESULT Result = CDRF_DODEFAULT;
  if (Pre) {
    // DefaultDraw false skips the view's drawing of this item, and no post-paint call is asked
    // for.
    if (!DefaultDraw) {
      Result = CDRF_SKIPDEFAULT;
    } else {
      if (FCanvasFontChanged) {
        SelectObject(D.hdc, FCanvas.Font().Handle());
        Draw.clrText = static_cast<COLORREF>(ColorToRGB(FCanvas.Font().Color()));
        // CDRF_NEWFONT tells the view to use the selected font and the colors placed in clrText
        // and clrTextBk.
        Result |= CDRF_NEWFONT;
      }
      if (FCanvas.Brush().Color() != Color()) {
        Draw.clrTextBk = static_cast<COLORREF>(ColorToRGB(FCanvas.Brush().Color()));
        // The same flag also covers a background color change alone.
        Result |= CDRF_NEWFONT;
      }
      // Post-paint is asked for only when the view draws the item; the post-paint stage itself
      // returns default.
      Result |= CDRF_NOTIFYPOSTPAINT;
    }
  }
  FCanvas.SetHandle(nullptr);
  return Result;
}

void TTreeView::WndProc(TMessage& M) {
  // Coordinates are signed 16-bit halves, so the casts keep negative values left of or above the
  // client area; they are read for every message but used only for the button presses.
  const int X = static_cast<short>(LOWORD(M.LParam)), Y = static_cast<short>(HIWORD(M.LParam));
  // The node under a right press is kept for NM_RCLICK; with RightClickSelect off nothing is kept.
  if (M.Msg == WM_RBUTTONDOWN) FRClickNode = RightClickSelect ? GetNodeAt(X, Y) : nullptr;
  if (M.Msg != WM_LBUTTONDOWN || !HandleAllocated()) {
    TWinControl::WndProc(M);
    return;
  }
  // Pressed on an item, the view waits in a loop of its own for a drag or the release and eats
  // the release: the release at the pointer's place is passed on here, unless a drag began.
  TVHITTESTINFO Hit{};
  Hit.pt = {X, Y};
  SendMessageA(FHandle, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&Hit));
  // Only a press on an item with dragging allowed starts the view's own loop.
  const bool Tracked = (Hit.flags & TVHT_ONITEM) && !(GetWindowLongPtrA(FHandle, GWL_STYLE) & TVS_DISABLEDRAGDROP);
  // Notify sets FDragBegun if TVN_BEGINDRAGA arrives while the base handler runs the press.
  FDragBegun = false;
  TWinControl::WndProc(M);
  // The window is checked again, since handlers run during the press may have destroyed it.
  if (!Tracked || FDragBegun || !HandleAllocated()) return;
  MSG Queued;
  // A release already queued will arrive by itself, so none is made up.
  if (PeekMessageA(&Queued, FHandle, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE | PM_NOYIELD)) return;
  POINT P;
  GetCursorPos(&P);
  ::ScreenToClient(FHandle, &P);
  // The made-up release goes through this same WndProc; not being a left press, it passes straight
  // to the base handler.
  TMessage Up{WM_LBUTTONUP, 0, MAKELPARAM(P.x, P.y), 0};
  WndProc(Up);
}

// Only CN_NOTIFY is handled; the same LParam is read as NMHDR, NMTREEVIEWA, NMTVDISPINFOA or
// NMTVCUSTOMDRAW according to the code.
void TTreeView::Notify(TMessage& M) {
  if (M.Msg != CN_NOTIFY) return;
  auto* Header = reinterpret_cast<NMHDR*>(M.LParam);
  auto* Tree = reinterpret_cast<NMTREEVIEWA*>(M.LParam);
  switch (Header->code) {
    case TVN_DELETEITEMA: {
      // Every deleted item reports here, children included. A zero lParam means the node
      // destructor started the delete; otherwise the handle is cleared whether or not the node is
      // kept.
      auto* Node = reinterpret_cast<TTreeNode*>(Tree->itemOld.lParam);
      if (!Node) break;
      Node->FItemId = nullptr;
      if (!FKeepNodes) delete Node;
      break;
    }
    // A change to no selection passes a null node.
    case TVN_SELCHANGEDA: Change(FItems.GetNode(Tree->itemNew.hItem)); break;
    case TVN_BEGINLABELEDITA: {
      auto* Info = reinterpret_cast<NMTVDISPINFOA*>(M.LParam);
      // M.Result TRUE cancels the edit box; FInEdit marks an accepted edit.
      FInEdit = CanEdit(FItems.GetNode(Info->item.hItem));
      M.Result = FInEdit ? FALSE : TRUE;
      break;
    }
    case TVN_ENDLABELEDITA:
      // One end per edit: the edit losing the focus as it goes may report the end again.
      if (!FInEdit) break;
      FInEdit = false;
      Edit(reinterpret_cast<NMTVDISPINFOA*>(M.LParam)->item);
      break;
    case TVN_ITEMEXPANDINGA: {
      // Expansions started by ExpandNode or RestoreNode have already asked, or need no asking.
      if (FManualNotify) break;
      // Reset on each notice, so only the latest refused collapse is remembered.
      FVetoedCollapse = nullptr;
      TTreeNode* Node = FItems.GetNode(Tree->itemNew.hItem);
      if (!Node) break;
      const UINT Action = Tree->action & ExpandActionMask;
      if (Action == TVE_EXPAND && !CanExpand(Node)) M.Result = TRUE;
      if (Action == TVE_COLLAPSE && !CanCollapse(Node)) {
        M.Result = TRUE;
        // The item is remembered so the expanded notice that may follow can undo the collapse.
        FVetoedCollapse = Node->FItemId;
      }
      break;
    }
    case TVN_ITEMEXPANDEDA: {
      if (FManualNotify) break;
      const bool Expand = (Tree->action & ExpandActionMask) == TVE_EXPAND;
      if (!Expand && Tree->itemNew.hItem == FVetoedCollapse) {
        // A view that collapsed in spite of the refusal opens the node again.
        FVetoedCollapse = nullptr;
        // Posted rather than sent, so the expand runs after the view finishes its collapse;
        // FManualNotify is not set then, so OnExpanding is asked again.
        PostMessageA(FHandle, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(Tree->itemNew.hItem));
        break;
      }
      if (TTreeNode* Node = FItems.GetNode(Tree->itemNew.hItem)) Expanded(Node, Expand);
      break;
    }
    case TVN_BEGINDRAGA: {
      // Recorded for WndProc, which then leaves the release to the drag.
      FDragBegun = true;
      // Only automatic drag mode starts a drag here.
      if (DragMode != dmAutomatic) break;
      // The node comes from lParam when the notice filled it in, else from the item handle.
      FDragNode = (Tree->itemNew.mask & TVIF_PARAM) ? reinterpret_cast<TTreeNode*>(Tree->itemNew.lParam)
                                                      : FItems.GetNode(Tree->itemNew.hItem);
      // ptDrag is in client coordinates and is turned to screen coordinates for DragBegin.
      DragBegin(this, true, -1, ClientToScreen(Tree->ptDrag));
      break;
    }
    case NM_RCLICK:
      // Selects the node WndProc kept at the right press, then forgets it so a later click cannot
      // reuse it.
      if (FRClickNode) FRClickNode->SetSelected(true);
      FRClickNode = nullptr;
      break;
    case NM_CUSTOMDRAW: M.Result = CustomDraw(*reinterpret_cast<NMTVCUSTOMDRAW*>(M.LParam)); break;
    default: break;
  }
}
