// Forms from layout tables, properties by name, alignment, anchors, splitters, constraints,
// enabling, window re-creation and painting, on real windows.
#include "TestForm.h"

#include "classlib/gui/ComCtrls.h"
#include "tests/support/Expect.h"
#include "tests/support/Gui.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets a fresh TfrmTest owned by Application. It is built before the test body and
// deleted after it, so no test sees the state left by another.
class FormsTest : public ::testing::Test {
protected:
  void SetUp() override {
    RequireDisplay();
    RegisterTestClasses();
    // The panel log is static and shared by every TLoggedPanel, so it is cleared before the form
    // is built; LayoutBuildsTheFormInOrder can then compare the exact entries of this one
    // construction.
    TLoggedPanel::Log().clear();
    Form = new TfrmTest(Application);
  }
  void TearDown() override {
    // The form is deleted first and the queue pumped afterwards, so messages left for its
    // destroyed windows are drained before the next test creates its own.
    delete Form;
    PumpUntilIdle(10, 500);
  }
  template <class T>
  T* Get(const std::string& Name) {
    // Typed lookup of a named component of the fixture's form, used so tests need no casts of
    // their own.
    return FindByName<T>(Form, Name);
  }
  TfrmTest* Form = nullptr;
};

TEST_F(FormsTest, LayoutBuildsTheFormInOrder) {
  // The lookup uses "BTNOK" but finds the component named "btnOk", so this test expects component
  // names to match regardless of case.
  TButton* Ok = dynamic_cast<TButton*>(Form->FindComponent("BTNOK"));
  ASSERT_NE(Ok, nullptr);
  EXPECT_EQ(Ok->Name(), "btnOk");
  // The trailing space is expected back, so the caption is kept exactly as the layout gives it,
  // untrimmed.
  EXPECT_EQ(Ok->Caption(), "OK ");
  EXPECT_EQ(Ok->Left(), 250);
  EXPECT_EQ(Ok->Top(), 8);
  EXPECT_EQ(Ok->Width(), 75);
  EXPECT_EQ(Ok->Height(), 25);
  EXPECT_EQ(Ok->Parent(), Get<TPanel>("pnlBottom"));
  EXPECT_EQ(Get<TLabel>("lblName")->FocusControl(), Get<TEdit>("edtName"));
  EXPECT_EQ(Form->ActiveControl(), Get<TEdit>("edtName"));
  EXPECT_EQ(Form->ClassName(), "TfrmTest");
  // ClassChain lists class names from the most derived class up to TControl. A form's chain runs
  // through TCustomForm, while the frame's chain below does not.
  EXPECT_EQ(ClassChain(Form), (std::vector<std::string>{"TfrmTest", "TForm", "TCustomForm", "TCustomControl", "TWinControl", "TControl"}));
  // Once the constructor has returned, the loading flag must be cleared again.
  EXPECT_EQ(Form->ComponentState() & csLoading, 0u);
  Form->Show();
  PumpUntilIdle();
  // The form's window class is its class name (other processes may show theirs too).
  HWND Found = nullptr;
  DWORD Process = 0;
  do {
    Found = FindWindowExA(nullptr, Found, "TfrmTest", nullptr);
    GetWindowThreadProcessId(Found, &Process);
  } while (Found && Process != GetCurrentProcessId());
  EXPECT_EQ(Found, Form->Handle());
  // Both panels record "set" before either records "loaded", so loaded notifications come only
  // after the whole layout has been applied; OnCreate follows loading and OnShow comes last.
  EXPECT_EQ(TLoggedPanel::Log(), (std::vector<std::string>{"set pnlTop", "set pnlBottom", "loaded pnlTop",
                                                            "loaded pnlBottom", "OnCreate", "OnShow hidden"}));
}

TEST_F(FormsTest, OneLoadedNotificationPerOutermostLoad) {
  // A frame with one label, made from its own layout, so loading it inside a host nests one layout
  // load within another.
  class TfraPart : public TFrame {
  public:
    explicit TfraPart(TComponent* Owner) : TFrame(Owner) {
      static const TLayout Layout{"TfraPart", "TFrame", {}, {}, {{"TLabel", "lblPart", "", 4, 4, 40, 17, alNone, akLeftTop, {{"Caption", "Part"}}, {}}}};
      InitLayout(Layout);
    }
  };
  // Kept static, so the registered description outlives this test. The factory lets the host's
  // layout create a TfraPart from the class name "TfraPart".
  static const TClassInfo FrameInfo{"TfraPart", &TFrame::StaticClassInfo(), {}, {}, [](TComponent* O) -> TComponent* { return new TfraPart(O); }};
  RegisterComponentClass(FrameInfo);
  std::vector<std::string> Loaded;
  // The handler records the class of each root whose load completes. Its id is removed at the end
  // of the test so later layouts do not touch the captured vector.
  const int Id = AddLayoutLoadedHandler([&](TComponent* Root) { Loaded.push_back(Root->ClassName()); });
  class TfrmHost : public TForm {
  public:
    explicit TfrmHost(TComponent* Owner) : TForm(Owner) {
      static const TLayout Layout{"TfrmHost", "TForm", {}, {}, {{"TfraPart", "fraPart", "", 0, 0, 100, 50, alNone, akLeftTop, {}, {}}}};
      InitLayout(Layout);
    }
  };
  auto Host = std::make_unique<TfrmHost>(Application);
  // The host's layout builds the frame, and the frame runs its own layout inside that load, yet
  // only the outermost root is reported.
  EXPECT_EQ(Loaded, std::vector<std::string>{"TfrmHost"});
  auto* Part = dynamic_cast<TFrame*>(Host->FindComponent("fraPart"));
  ASSERT_NE(Part, nullptr);
  EXPECT_EQ(ClassChain(Part), (std::vector<std::string>{"TfraPart", "TFrame", "TCustomControl", "TWinControl", "TControl"}));
  // The frame's own child exists, so the nested layout ran even though it sent no notification of
  // its own.
  EXPECT_NE(Part->FindComponent("lblPart"), nullptr);
  Loaded.clear();
  auto Alone = std::make_unique<TfraPart>(nullptr);
  // Built alone, the frame is the outermost load and reports itself.
  EXPECT_EQ(Loaded, std::vector<std::string>{"TfraPart"});
  RemoveLayoutLoadedHandler(Id);
}

TEST_F(FormsTest, PropertiesByName) {
  struct TCase {
    const char* Component;
    const char* Property;
    const char* Text;
    const char* ReadBack;
  };
  // Each row gives the text to set and the text expected back. Items are set with bare "\r"
  // separators and read back with "\r\n" after every line, and the Anchors set loses its space
  // after the comma.
  const TCase Cases[] = {
      {"btnOk", "Caption", "&Apply", "&Apply"},
      {"btnOk", "Hint", "Apply|Applies the changes", "Apply|Applies the changes"},
      {"chkActive", "Enabled", "False", "False"},
      {"edtName", "Width", "120", "120"},
      {"cbxKind", "Items", "a\rb\rc", "a\r\nb\r\nc\r\n"},
      {"lblName", "Font.Style", "[fsBold]", "[fsBold]"},
      {"pnlTop", "Align", "alBottom", "alBottom"},
      {"btnCancel", "Anchors", "[akLeft, akBottom]", "[akLeft,akBottom]"},
  };
  for (const TCase& C : Cases) {
    TComponent* Target = Form->FindComponent(C.Component);
    ASSERT_NE(Target, nullptr) << C.Component;
    SetPropText(Target, C.Property, C.Text);
    EXPECT_EQ(GetPropText(Target, C.Property), C.ReadBack) << C.Component << "." << C.Property;
  }
  // The settings above must reach the typed properties, not just the text read back.
  EXPECT_FALSE(Get<TCheckBox>("chkActive")->Enabled());
  EXPECT_EQ(Get<TComboBox>("cbxKind")->Items()->Count(), 3);
  EXPECT_EQ(Get<TLabel>("lblName")->Font().Style(), FontStyleBit(fsBold));
  // A failed conversion raises EConvertError, and the next check shows Width keeps its earlier
  // value of 120.
  EXPECT_EQ(MessageOf<EConvertError>([&] { SetPropText(Get<TEdit>("edtName"), "Width", "abc"); }),
            "'abc' is not a valid integer value");
  EXPECT_EQ(Get<TEdit>("edtName")->Width(), 120);
  EXPECT_EQ(MessageOf<EConvertError>([&] { SetPropText(Get<TEdit>("edtName"), "Enabled", "maybe"); }),
            "'maybe' is not a valid boolean value");
  // Unknown names raise EPropertyError, for a top-level name and for a dotted sub-property path
  // alike.
  EXPECT_EQ(MessageOf<EPropertyError>([&] { SetPropText(Get<TEdit>("edtName"), "Colour", "1"); }),
            "Unknown property: Colour");
  EXPECT_EQ(MessageOf<EPropertyError>([&] { GetPropText(Get<TEdit>("edtName"), "Font.Weight"); }),
            "Unknown property: Font.Weight");
}

TEST_F(FormsTest, AlignAnchorsSplitterAndConstraints) {
  Form->Show();
  PumpUntilIdle();
  TButton* Ok = Get<TButton>("btnOk");
  TPanel* Client = Get<TPanel>("pnlClient");
  TPanel* Bottom = Get<TPanel>("pnlBottom");
  TPanel* Left = Get<TPanel>("pnlLeft");
  // Distances from btnOk to the right and bottom of pnlBottom's client area are taken before the
  // resize. The checks after it expect them unchanged, as a right-and-bottom anchor keeps them.
  const int RightGap = Bottom->ClientWidth() - Ok->Left();
  const int BottomGap = Bottom->ClientHeight() - Ok->Top();
  // The form grows 80 pixels wider and 60 taller.
  Form->SetBounds(Form->Left(), Form->Top(), Form->Width() + 80, Form->Height() + 60);
  PumpUntilIdle();
  const RECT C = Form->ClientRect();
  // pnlClient must fill exactly the space left by the left panel plus splitter, the top panel, the
  // form's right edge and the bottom panel.
  EXPECT_EQ(Client->Left(), Left->Width() + Get<TSplitter>("splLeft")->Width());
  EXPECT_EQ(Client->Top(), Get<TPanel>("pnlTop")->Height());
  EXPECT_EQ(Client->Left() + Client->Width(), C.right);
  EXPECT_EQ(Client->Top() + Client->Height(), C.bottom - Bottom->Height());
  EXPECT_EQ(Bottom->ClientWidth() - Ok->Left(), RightGap);
  EXPECT_EQ(Bottom->ClientHeight() - Ok->Top(), BottomGap);
  RECT Window;
  GetWindowRect(Ok->Handle(), &Window);
  // The button's real window rectangle is converted from screen to pnlBottom client coordinates,
  // so the window itself is checked to sit where Left() says.
  MapWindowPoints(HWND_DESKTOP, Bottom->Handle(), reinterpret_cast<POINT*>(&Window), 2);
  EXPECT_EQ(Window.left, Ok->Left());

  // The splitter, dragged 40 pixels by posted mouse messages, moves its neighbour's edge as far.
  TSplitter* Splitter = Get<TSplitter>("splLeft");
  const int OldWidth = Left->Width();
  // One pixel inside the splitter and 20 down. These points are posted to the form's window in the
  // splitter's own Left/Top coordinates, which presumes the splitter lies directly on the form.
  const int X = Splitter->Left() + 1, Y = Splitter->Top() + 20;
  // Posting queues all four messages, so they run in order during the single pump: a press, moves
  // of 20 and 40 pixels, and a release.
  PostMessageA(Form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(X, Y));
  PostMessageA(Form->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(X + 20, Y));
  PostMessageA(Form->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(X + 40, Y));
  PostMessageA(Form->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(X + 40, Y));
  PumpUntilIdle();
  // After the 40 pixel drag, pnlLeft grows by 40, the splitter sits at its new right edge and
  // pnlClient starts just after the splitter.
  EXPECT_EQ(Left->Width(), OldWidth + 40);
  EXPECT_EQ(Splitter->Left(), Left->Width());
  EXPECT_EQ(Client->Left(), Splitter->Left() + Splitter->Width());

  // The form stops at its constraints, also when sized by the system.
  SetPropText(Form, "Constraints.MinWidth", "300");
  SetPropText(Form, "Constraints.MaxHeight", "400");
  // The window is sized through the system, bypassing SetBounds. The request for 200 by 600 must
  // be clamped to MinWidth 300 and MaxHeight 400.
  SetWindowPos(Form->Handle(), nullptr, 0, 0, 200, 600, SWP_NOMOVE | SWP_NOZORDER);
  PumpUntilIdle();
  RECT R;
  GetWindowRect(Form->Handle(), &R);
  EXPECT_EQ(R.right - R.left, 300);
  EXPECT_EQ(R.bottom - R.top, 400);
  // The control's Width follows the clamped window, not the requested 200.
  EXPECT_EQ(Form->Width(), 300);
}

TEST_F(FormsTest, DisabledContainerKeepsEnabledOfItsControls) {
  Form->Show();
  PumpUntilIdle();
  TPanel* Panel = Get<TPanel>("pnlClient");
  TCheckBox* Check = Get<TCheckBox>("chkActive");
  TEdit* Edit = Get<TEdit>("edtName");
  // The edit is disabled on its own before its container is disabled, so restoring the container
  // must not re-enable it.
  Edit->SetEnabled(false);
  Panel->SetEnabled(false);
  // Disabling the panel disables the child windows but leaves each child's own Enabled true.
  // EnabledInTree reports the combined state.
  EXPECT_FALSE(IsWindowEnabled(Check->Handle()));
  EXPECT_TRUE(Check->Enabled());
  EXPECT_FALSE(Check->EnabledInTree());
  EXPECT_FALSE(IsWindowEnabled(Get<TRadioButton>("rbOne")->Handle()));  // inside a group box inside the panel
  Panel->SetEnabled(true);
  EXPECT_TRUE(IsWindowEnabled(Check->Handle()));
  EXPECT_TRUE(IsWindowEnabled(Get<TRadioButton>("rbOne")->Handle()));
  // Re-enabling the panel restores only the children whose own Enabled is true, and the edit stays
  // disabled.
  EXPECT_FALSE(IsWindowEnabled(Edit->Handle()));
}

TEST_F(FormsTest, RecreateWndKeepsComboContents) {
  Form->Show();
  PumpUntilIdle();
  TComboBox* Combo = Get<TComboBox>("cbxKind");
  ASSERT_TRUE(Combo->HandleAllocated());
  Combo->Items()->Objects(0);
  Combo->SetItemIndex(2);
  const HWND Old = Combo->Handle();
  // A style change remakes the window. The old handle must be destroyed, while the three items and
  // the selected index carry over to the new one.
  Combo->SetStyle(csDropDown);  // a new window
  EXPECT_NE(Combo->Handle(), Old);
  EXPECT_FALSE(IsWindow(Old));
  EXPECT_EQ(SendMessageA(Combo->Handle(), CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(Combo->ItemIndex(), 2);
  // The text follows the selected item; "Blue" is item 2 of the layout's list.
  EXPECT_EQ(Combo->Text(), "Blue");
  Combo->SetText("Violet");
  // "Violet" is not among the items, so after recreation the text survives while ItemIndex is -1.
  Combo->RecreateWnd();
  EXPECT_EQ(Combo->Text(), "Violet");
  EXPECT_EQ(Combo->ItemIndex(), -1);
  // FindControl maps the new handle back to the combo and no longer knows the destroyed one.
  EXPECT_EQ(FindControl(Combo->Handle()), Combo);
  EXPECT_EQ(FindControl(Old), nullptr);
  // The combo's edit is not a control of its own; a plain window of the system is none either.
  COMBOBOXINFO Info{};
  // cbSize must be set before GetComboBoxInfo, which fails without it.
  Info.cbSize = sizeof(Info);
  ASSERT_TRUE(GetComboBoxInfo(Combo->Handle(), &Info));
  EXPECT_EQ(FindControl(Info.hwndItem), nullptr);
  // The inner edit has no control of its own, but FindOwningControl climbs to the combo that holds
  // it.
  EXPECT_EQ(FindOwningControl(Info.hwndItem), Combo);
  EXPECT_EQ(FindControl(GetDesktopWindow()), nullptr);
}

TEST_F(FormsTest, CheckedAndTextFireTheirEvents) {
  TCheckBox* Check = Get<TCheckBox>("chkActive");
  // The second SetChecked(true) and the second SetText("Beta") change nothing, so each pair fires
  // its event once. The check set before the window existed still reaches the window once it is
  // shown.
  Check->SetChecked(true);
  Check->SetChecked(true);
  Form->Show();
  PumpUntilIdle();
  Get<TEdit>("edtName")->SetText("Beta");
  Get<TEdit>("edtName")->SetText("Beta");
  EXPECT_EQ(Form->Events, (std::vector<std::string>{"active click", "name change"}));
  EXPECT_EQ(SendMessageA(Check->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(FormsTest, PixelsAndNotifications) {
  Form->Show();
  PumpUntilIdle();
  TPageControl* Pages = Get<TPageControl>("pgPages");
  // A user's click on the second tab: OnChange, and the page's OnShow.
  RECT Tab;
  // Item 1 is the second tab. Its rectangle, in the page control's client coordinates, gives the
  // centre point for the click.
  ASSERT_TRUE(SendMessageA(Pages->Handle(), TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&Tab)));
  const LPARAM At = MAKELPARAM((Tab.left + Tab.right) / 2, (Tab.top + Tab.bottom) / 2);
  // Sent rather than posted, so each message is handled before the next is sent.
  SendMessageA(Pages->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At);
  SendMessageA(Pages->Handle(), WM_LBUTTONUP, 0, At);
  PumpUntilIdle();
  EXPECT_EQ(Pages->ActivePage(), Get<TTabSheet>("tsSecond"));
  // The new page's OnShow comes before the page control's OnChange.
  EXPECT_EQ(Form->Events, (std::vector<std::string>{"second show", "pages change"}));
  // A panel asked for its notification format answers ANSI, so its children's notifications come
  // as ANSI structures.
  EXPECT_EQ(SendMessageA(Get<TPanel>("pnlClient")->Handle(), WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(Pages->Handle()), NF_QUERY), NFR_ANSI);

  TWindowCapture Shot(Form->Handle());
  ASSERT_GT(Shot.Width(), 0);
  EXPECT_TRUE(Shot.SavePng("TfrmTest"));
  TComboBox* Combo = Get<TComboBox>("cbxKind");
  // A tolerance of 0 demands exact colours: green at 6 pixels into the combo, and cyan 3 pixels in
  // from the edit's right edge.
  EXPECT_TRUE(NearColor(Shot.ClientPixel(Combo->Handle(), 6, Combo->Height() / 2), RGB(0, 255, 0), 0));
  TEdit* Edit = Get<TEdit>("edtName");
  EXPECT_TRUE(NearColor(Shot.ClientPixel(Edit->Handle(), Edit->ClientWidth() - 3, Edit->ClientHeight() / 2), RGB(0, 255, 255), 0));
  bool Red = false;
  // Scans the first 40 columns of the edit and stops at the first pure red pixel.
  for (int X = 0; X < 40 && !Red; ++X)
    for (int Y = 0; Y < Edit->ClientHeight() && !Red; ++Y) Red = Shot.ClientPixel(Edit->Handle(), X, Y) == RGB(255, 0, 0);
  EXPECT_TRUE(Red) << "the edit's text is drawn in its Font.Color";
  // The transparent label shows the panel's colour around its text.
  TLabel* Label = Get<TLabel>("lblName");
  // The label's top-right pixel lies outside its text, so it shows the panel's colour through the
  // transparent label.
  EXPECT_TRUE(NearColor(Shot.ClientPixel(Get<TPanel>("pnlClient")->Handle(), Label->Left() + Label->Width() - 1, Label->Top()), RGB(0xC0, 0xFF, 0xC0), 0));
  // The check box takes its panel's colour.
  TCheckBox* Check = Get<TCheckBox>("chkActive");
  // A pixel near the check box's top-right corner, away from box and caption, must show the
  // panel's colour.
  EXPECT_TRUE(NearColor(Shot.ClientPixel(Check->Handle(), Check->Width() - 2, 1), RGB(0xC0, 0xFF, 0xC0), 0));
}

TEST_F(FormsTest, ButtonFacePanelFollowsTheSystemColour) {
  Form->Show();
  PumpUntilIdle();
  TPanel* Top = Get<TPanel>("pnlTop");
  const int Element = COLOR_BTNFACE;
  const COLORREF Old = GetSysColor(COLOR_BTNFACE), New = RGB(0x12, 0x34, 0x56);
  // This changes the colour system-wide, so the old value is restored before the assertion; a
  // failing check then cannot leave it changed.
  ASSERT_TRUE(SetSysColors(1, &Element, &New));
  PumpUntilIdle();
  // A point 4 pixels in and 6 pixels above pnlTop's bottom, where the panel paints its background.
  const COLORREF Seen = TWindowCapture(Form->Handle()).ClientPixel(Top->Handle(), 4, Top->Height() - 6);
  SetSysColors(1, &Element, &Old);
  EXPECT_EQ(Seen, New);
}


// A graphic control that raises from its next paint.
class TRaisingBox : public TGraphicControl {
public:
  using TGraphicControl::TGraphicControl;
  // Set by the test to make exactly the next paint raise.
  bool Raise = false;

protected:
  void Paint() override {
    if (!Raise) return;
    // Cleared before the throw, so only one paint raises and later paints draw nothing.
    Raise = false;
    throw Exception("paint failed");
  }
};

// A graphic control asks its parent's window for a repaint once per paint cycle: however often it
// changes between two paints, the last change shows, and so does the first change after a paint,
// also after a paint whose handler raised.
TEST_F(FormsTest, GraphicControlShowsEachChangeAfterThePaint) {
  std::vector<std::string> Errors;
  // Exceptions from paint handlers reach Application->OnException, which records their messages
  // here.
  Application->OnException = [&](TObject*, Exception& E) { Errors.push_back(E.Message()); };
  auto Host = std::make_unique<TForm>(Application);
  Host->SetBounds(100, 100, 320, 120);
  auto* Label = new TLabel(Host.get());
  // Auto-size is off, so the label's bounds stay at 280 by 24 whatever the caption. TextRight then
  // always scans the same rectangle.
  Label->SetAutoSize(false);
  Label->SetBounds(10, 10, 280, 24);
  Label->SetParent(Host.get());
  Label->SetCaption("I");
  auto* Box = new TRaisingBox(Host.get());
  Box->SetBounds(10, 50, 20, 20);
  Box->SetParent(Host.get());
  Host->Show();
  // Brings the host to the front, since the capture reads what the screen shows.
  SetForegroundWindow(Host->Handle());
  PumpUntilIdle();
  // The rightmost dark column of the label's text as the screen shows it, painted by the window alone.
  auto TextRight = [&] { return RightmostDark(TWindowCapture(Host->Handle(), false), Host->Handle(), Label->BoundsRect()); };
  const int Short = TextRight();
  ASSERT_GE(Short, Label->Left());
  // Three changes before one paint: only the last, twelve W's, may show.
  Label->SetCaption("WWWW");
  Label->SetCaption("I");
  Label->SetCaption("WWWWWWWWWWWW");
  PumpUntilIdle();
  const int Long = TextRight();
  // Twelve W's reach more than 40 pixels further right than one "I".
  EXPECT_GT(Long, Short + 40);
  Label->SetCaption("I");
  PumpUntilIdle();
  EXPECT_EQ(TextRight(), Short);
  // The raising paint drops the window's update region unpainted; the next change still shows.
  Box->Raise = true;
  Box->Invalidate();
  Label->SetCaption("WWWW");
  PumpUntilIdle();
  // Exactly one error is recorded, so the raise happened once and did not repeat on later paints.
  EXPECT_EQ(Errors, std::vector<std::string>{"paint failed"});
  Label->SetCaption("WWWWWWWWWWWW");
  PumpUntilIdle();
  EXPECT_EQ(TextRight(), Long);
  EXPECT_TRUE(TWindowCapture(Host->Handle(), false).SavePng("label_changes"));
  // The host is destroyed while the handler still records, so errors raised during teardown are
  // still captured.
  Host.reset();
  Application->OnException = nullptr;
}

// A deleted windowed control leaves its parent's tab order; deleting the focused one leaves the form
// able to activate again: the control left takes the focus, and nothing reaches the error display.
TEST_F(FormsTest, DeletedControlsLeaveTheTabOrder) {
  auto Host = std::make_unique<TForm>(Application);
  Host->SetBounds(80, 80, 300, 160);
  auto* First = new TEdit(Host.get());
  First->SetBounds(10, 10, 100, 21);
  // Both edits are tab stops, so both belong to the host's tab order before the delete.
  First->TabStop = true;
  First->SetParent(Host.get());
  auto* Second = new TEdit(Host.get());
  Second->SetBounds(10, 40, 100, 21);
  Second->TabStop = true;
  Second->SetParent(Host.get());
  Host->Show();
  First->SetFocus();
  PumpUntilIdle();
  std::vector<std::string> Errors;
  // Owned by nothing and living on the stack, it collects any exception that reaches the error
  // display from here on.
  TApplicationEvents Events(nullptr);
  Events.OnException = [&](TObject*, Exception& E) { Errors.push_back(E.Message()); };

  // Deleting the focused edit must clear the form's and the screen's active control rather than
  // leave them pointing at freed memory.
  delete First;
  std::vector<TWinControl*> Order;
  Host->GetTabOrderList(Order);
  EXPECT_EQ(Order, std::vector<TWinControl*>{Second});
  EXPECT_EQ(Host->ActiveControl(), nullptr);
  EXPECT_EQ(Screen->ActiveControl(), nullptr);

  {
    // Another form takes activation and is destroyed at the end of the block, so the host has to
    // activate again.
    auto Other = std::make_unique<TForm>(Application);
    Other->SetBounds(120, 120, 200, 100);
    Other->Show();
    PumpUntilIdle();
  }
  Host->Show();
  SetForegroundWindow(Host->Handle());
  PumpUntilIdle();
  // Waits with a limit of 2000 for focus to land on the remaining edit.
  EXPECT_TRUE(PumpUntil([&] { return Second->Focused(); }, 2000));
  EXPECT_EQ(Errors, std::vector<std::string>{});
}

}  // namespace
