#!/usr/bin/env bash
# A tour of the real issue in a terminal: the introduction plays, the contents appear, articles
# open by mouse and by Tab and Enter, a page scrolls down and right, a program starts from its
# article and comes back, the keyword index and the history list, a chapter written to a file,
# F1 and a one-character chapter, Alt-F1 to mono and back, and the quit question.
source "$(dirname "$0")/lib.sh"
need volumina fdivtest
start_shell

# Waits for TEXT, then lets the chapter's opening pause pass (keys typed during it are dropped).
settle() {
  wait_for "$1"
  sleep 0.6
}

click_at() {  # column row: a press, a moment, the release
  literal $'\e'"[<0;$1;$2M"
  sleep 0.1
  literal $'\e'"[<0;$1;$2m"
}

run "volumina; echo \"[exit \$?]\""
# The introduction: frames, the logo, the contents of the issue, then a key.
wait_for "███   █      █   █  █   █  ███"
wait_for "le magazine sur disquette"
wait_for "Une touche ou un clic : le sommaire du numéro"
keys Space
settle "LES DOSSIERS"
settle "═Sommaire"

# An article by mouse, back with Esc, another by Tab and Enter.
click_at 10 9
settle "LA DIVISION FAUTIVE"
keys Escape
settle "LES DOSSIERS"
keys Tab  # back on the contents, the button followed is selected again: Tab goes to the next
sleep 0.2
keys Enter
settle "MÉMOIRE ÉTENDUE"
keys Escape
settle "LES DOSSIERS"

# A long page scrolled down, a wide one scrolled right.
click_at 10 9
settle "LA DIVISION FAUTIVE"
keys PgDn
wait_for "42/    67"
keys End
settle "67/    67"
click_at 20 23  # [Cinq divisions] on the last row of the window
settle "CINQ DIVISIONS A RISQUE"
screen | grep -qF "Arghhh    le couple qui a fait" && fail "the wide column shows before scrolling"
for i in $(seq 1 30); do keys Right; done
wait_for "Arghhh    le couple qui a fait"
keys Escape
settle "67/    67"  # back where the article was left, the counter as it was

# The program of the article: its launcher, the program's own lines, and back.
click_at 14 21  # [Lancer FDIVTEST]
settle "Appuyez sur une touche pour commencer."
keys Space
wait_for "semble fonctionner correctement"
settle "FDIVTEST a rendu la main."
screen | grep -qF "Petit programme de test" || fail "the program's output did not stay"
keys Space
settle "Lire aussi : [Cinq divisions]"

# The keyword index: "Chiffres romains", reached by typing the start of its name.
keys C-NPage
wait_for "Mots-Clés répertoriés"
literal chif
sleep 0.2
keys Enter
settle "LES CHIFFRES ROMAINS"

# The history list: its first entry is the contents.
keys C-PPage
wait_for "Historique"
keys Enter
settle "LES DOSSIERS"

# A printable chapter written to a file.
keys C-NPage
wait_for "Mots-Clés répertoriés"
literal Chif
sleep 0.2
keys Enter
settle "LES CHIFFRES ROMAINS"
keys M-p
wait_for "[I]mprimante"
literal d
wait_for "Fichier à Créer ?"
literal "$WORK/romains.txt"
keys Enter
for i in $(seq 1 50); do [ -s "$WORK/romains.txt" ] && break; sleep 0.1; done
sleep 0.3
grep -qF "LES CHIFFRES ROMAINS" "$WORK/romains.txt" || fail "the chapter was not written to the file"
grep -qF "MCMXCIV" "$WORK/romains.txt" || fail "the written chapter lacks its text"

# F1, then the one-character chapter "C".
keys F1
settle "COMMENT LIRE VOLUMINA"
literal C
settle "Rédaction en chef"

# Alt-F1: monochrome (no blue left on the screen), and back to colour.
keys M-F1
sleep 0.5
screen_colours | grep -qE '48;5;19m|44m' && fail "still blue in mono mode"
keys M-F1
sleep 0.5
screen_colours | grep -qE '48;5;19m|44m' || fail "no colour after the second Alt-F1"

# The quit question; the closing screen stays.
keys M-x
wait_for "Voulez-vous quitter ?"
literal o
wait_for "[exit 0]"
screen | grep -qF "Cet Hyper-Texte à été réalisé grâce au Shareware :" || fail "no closing screen"
terminal_is_sane
echo "ok"
