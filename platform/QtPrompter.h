#pragma once
#include "platform/Prompter.h"
#include <QMessageBox>
#include <memory>

class QDialog;
class QListWidget;
class QWidget;

// The product's real dialogs. Texts are set as plain text so that nothing
// from the network or a file is ever interpreted as markup.
class TQtPrompter : public TPrompter {
public:
    explicit TQtPrompter(QWidget* Parent = nullptr) : FParent(Parent) {}
    void SetParent(QWidget* Parent) { FParent = Parent; }

    void Information(const QString& Caption, const QString& Text) override;
    void Error(const QString& Caption, const QString& Text) override;
    bool Question(const QString& Caption, const QString& Text, bool DefaultNo, TQuestionIcon Icon) override;
    bool InputBox(const QString& Caption, const QString& Prompt, QString& Value, int MaxLength = 0) override;
    bool Offer(const QString& Caption, const QString& Text, const QString& OfferButton, const QString& ItemsLabel,
               const QStringList& Items, QList<int>& Picked) override;

private:
    QWidget* FParent;
};

// The message box the prompter runs (tests look at it without running it).
std::unique_ptr<QMessageBox> PrompterBox(QWidget* Parent, QMessageBox::Icon Icon, const QString& Caption,
                                         const QString& Text, QMessageBox::StandardButtons Buttons,
                                         QMessageBox::StandardButton Default);

// The dialog of an offer (tests look at it without running it): the text,
// the list of items to tick (named by ItemsLabel, absent without items) and
// the two buttons. The list is the dialog's child "OfferItems".
std::unique_ptr<QDialog> OfferDialog(QWidget* Parent, const QString& Caption, const QString& Text,
                                     const QString& OfferButton, const QString& ItemsLabel, const QStringList& Items);
