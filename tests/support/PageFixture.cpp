#include "support/PageFixture.h"
#include "ui_MainForm.h"

TPageLayout::TPageLayout()
    : FUi(std::make_unique<Ui::TMainForm>())
{
    FUi->setupUi(&FWindow);
}

TPageLayout::~TPageLayout() = default;

QWidget* TPageLayout::Area(const char* Name) const { return PageControl<QWidget>(const_cast<QMainWindow*>(&FWindow), Name); }

TFakeHost::TFakeHost(TPrompter& Prompter, QWidget* Window, std::function<QDateTime()> Clock)
    : FPrompter(Prompter)
    , FWindow(Window)
    , FClock(std::move(Clock))
{
}

void TFakeHost::ShowStatus(const AnsiString& Text, int, int, bool Log)
{
    FStatuses << Text;
    if (Log) WriteLog(Text);
}

void TFakeHost::WriteLog(const AnsiString& Text) { FLogLines << Text; }
