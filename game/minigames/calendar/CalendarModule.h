// The calendar module's types, registered by name for content.
#pragma once

// Registers CalendarGame, CalendarGameView, CalendarInputView, CalendarSlotView and
// CalendarBlockView. Safe to call more than once.
void RegisterCalendarModule();
