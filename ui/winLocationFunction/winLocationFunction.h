#pragma once

#include "toolkit/Window.h"
#include "ui/Windows.h"

class ListBox;
class QDateEdit;
class QLabel;
class QPushButton;
class TextField;

namespace ui {

struct LookupHalf;

// Keeps the two lookup lists a machine's location and function are picked from: locations on the
// left, functions on the right. Entries are found by their text; there are no modes. Below them, the
// inventory's history can be cut down to the entries made from a date on.
class winLocationFunction : public Window
{
    Q_OBJECT
public:
    void UpdateLocationLists();
    void UpdateFunctionLists();
    void ClearLocationFunctionFields();
    bool SaveLocationRecord();
    bool SaveFunctionRecord();

    void Event_Open();
    void lbLocationList_Open();
    void lbFunctionList_Open();
    void lbLocationList_Change();
    void lbFunctionList_Change();
    void pshSaveLocation_Action();
    void pshSaveFunction_Action();
    void pshDeleteLocation_Action();
    void pshDeleteFunction_Action();
    void pshClearLocation_Action();
    void pshClearFunction_Action();
    void pshRemoveHistory_Action();
    void bvlClose_Action();
    void edfLocation_LostFocus();
    void edfFunction_LostFocus();

protected:
    void onOpen() override;

private:
    // Only the accessor makes the window, so that a call of the accessor inside namespace ui can
    // never make a stray temporary window instead.
    winLocationFunction();
    template <class W> friend W& ::accessWindow();

private:
    LookupHalf locationHalf() const;
    LookupHalf functionHalf() const;

    // The controls and their layout (LocationFunctionLayout.cpp), then what they do.
    void buildLayout();
    void connectHandlers();

    QPushButton* m_pshDeleteLocation;
    QPushButton* m_pshSaveLocation;
    QLabel* m_txtLocation;
    TextField* m_edfLocation;
    QPushButton* m_pshClearLocation;
    ListBox* m_lbLocationList;
    QPushButton* m_pshDeleteFunction;
    QPushButton* m_pshSaveFunction;
    QLabel* m_txtFunction;
    TextField* m_edfFunction;
    QPushButton* m_pshClearFunction;
    ListBox* m_lbFunctionList;
    QPushButton* m_pshRemoveHistory;
    QDateEdit* m_dteHistoryBefore;
    QPushButton* m_bvlClose;
};

} // namespace ui
