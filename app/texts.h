#pragma once

// Every text the player sees or hears, character for character (double spaces included).
namespace Texts {
inline constexpr char16_t appTitle[] = u"Contarella";
inline constexpr char16_t caption[] = u"Gioca con la Contarella";
inline constexpr char16_t minimizedCaption[] = u"Giocare con la tavola pitagorica";

inline constexpr char16_t times[] = u"X";
inline constexpr char16_t equals[] = u"=";
inline constexpr char16_t timeLeft[] = u"Tempo restante";
// Dots stand between the pairs here, while the tick in bench/controls_floor.cpp writes colons, so
// that clock changes its look at the first tick.
inline constexpr char16_t clockDesign[] = u"00.00.00";
inline constexpr char16_t rightAnswers[] = u"Risposte esatte";
inline constexpr char16_t wrongAnswers[] = u"Risposte errate";
inline constexpr char16_t totalAnswers[] = u"Risposte totali";
inline constexpr char16_t challenger[] = u"Sfidante";
inline constexpr char16_t recordIs[] = u"Il record  è di ";
inline constexpr char16_t recordNameDesign[] = u"nome";
inline constexpr char16_t withPoints[] = u"con punti";
inline constexpr char16_t zero[] = u"0";
// The ampersand is not shown: it makes the next letter the shortcut, here Alt+N. A visible
// ampersand would have to be doubled.
inline constexpr char16_t nextCaption[] = u"&Nuovo calcolo";
inline constexpr char16_t exitCaption[] = u"E&xit";
inline constexpr char16_t newGameMenu[] = u"nuovo";
// The three menu entries that only tell.
inline constexpr char16_t tableMenu[] = u"Tabellina del 2";
inline constexpr char16_t instructionsMenu[] = u"Scrivi il risultato e premi Invio";
inline constexpr char16_t timeMenu[] = u"Cinque minuti";
inline constexpr char16_t recordMenu[] = u"Batti il record";

inline constexpr char16_t answerTip[] = u"Inserisci il risultato e  premi il tasto  Invio";
inline constexpr char16_t stopwatchTip[] = u"Clicca sotto di me per impostare il Timer";
inline constexpr char16_t scoreTip[] = u"Questo è il tuo punteggio. Forza con il  record";
inline constexpr char16_t nextTip[] = u"Go";
inline constexpr char16_t exitTip[] = u"Ti prego resta ancora, forse riuscirai a farmi uscire ";

// What a screen reader says of each control, beside its text.
inline constexpr char16_t firstFactorDescription[] = u"primo fattore";
inline constexpr char16_t secondFactorDescription[] = u"secondo fattore";
inline constexpr char16_t answerName[] = u"Risultato";
// After each question the answer box's description would only say what the child knows
// already; a blank is found in the question's words, and a screen reader leaves it out (with
// none at all, Qt would give the box's tip instead).
inline constexpr char16_t answerDescription[] = u" ";
inline constexpr char16_t verdictDescription[] = u"giudizio";
inline constexpr char16_t clockDescription[] = u"tempo restante";
inline constexpr char16_t rightCountDescription[] = u"risposte esatte";
inline constexpr char16_t wrongCountDescription[] = u"risposte errate";
inline constexpr char16_t totalCountDescription[] = u"risposte totali";
inline constexpr char16_t nextDescription[] = u"nuovo calcolo";
inline constexpr char16_t exitDescription[] = u"esci dal gioco";
inline constexpr char16_t playerDescription[] = u"sfidante";
inline constexpr char16_t recordNameDescription[] = u"chi detiene il record";
inline constexpr char16_t recordPointsDescription[] = u"punti del record";

// What a screen reader is told: the question, the record line, the counters, and the time left
// ("Tempo restante 4 minuti.", "Tempo restante 3 minuti e 58 secondi.").
inline constexpr char16_t questionSpoken[] = u"%1 per %2";
// The order is right, wrong, total: 7 right and 2 wrong give "Risposte esatte 7, errate 2, totali
// 9."
inline constexpr char16_t countersSpoken[] = u"Risposte esatte %1, errate %2, totali %3.";
inline constexpr char16_t minutesSpoken[] = u"%1 minuti";
// One has its own text because the plural pattern would give "1 minuti".
inline constexpr char16_t oneMinuteSpoken[] = u"1 minuto";
inline constexpr char16_t secondsSpoken[] = u"%1 secondi";
inline constexpr char16_t oneSecondSpoken[] = u"1 secondo";
// Brings its own spaces, so the parts on both sides need none: "3 minuti" and "58 secondi" join
// directly.
inline constexpr char16_t andSpoken[] = u" e ";

inline constexpr char16_t askName[] = u"Come ti chiami?";
inline constexpr char16_t greetingTail[] = u" vediamo se sei un vero campione  ";
inline constexpr char16_t rightVerdict[] = u"Esatto! ";
inline constexpr char16_t rightVerdictTail[] = u" sei forte!";
// The correct product follows the final space, as in "Sbagliato!! 14" for 2 by 7.
inline constexpr char16_t wrongVerdict[] = u"Sbagliato!! ";

inline constexpr char16_t newGameQuestion[] = u"INIZIAMO UNA NUOVA GARA  ?";
inline constexpr char16_t newGameTitle[] = u"INIZIARE NUOVA GARA";
inline constexpr char16_t tableUpTo[] = u"Tavola pitagorica fino al numero? ";
// The 10 is written out in the text, so it has to agree with the limit used when no number is
// chosen.
inline constexpr char16_t notChosenTail[] = u" siccome non hai scelto arriviamo fino al 10.";

inline constexpr char16_t farewell[] = u"Ciao a presto. Ore ";
inline constexpr char16_t farewellTitle[] = u"Data ";
inline constexpr char16_t newRecord[] = u"Ok! Ho registrato il tuo record: C A M P I O N E";

// The capital letter matters where file names are case-sensitive.
inline constexpr char16_t rightCue[] = u"Esatto.wav";
inline constexpr char16_t wrongCue[] = u"no.wav";
// A bare name without separators. The floor program spells this folder itself, so renaming it
// means changing both.
inline constexpr char16_t cueFolder[] = u"suoni";
} // namespace Texts
