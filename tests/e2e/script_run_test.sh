#!/usr/bin/env bash
# A script chapter in a real terminal: it draws a box, waits, runs a program that prints a line
# on the same terminal, waits for a key, and leads on with BOUTON to a page.
source "$(dirname "$0")/lib.sh"
need paginor volumina-reader
start_shell
run "unset HISTFILE"  # the shell writes nothing into the work folder as it ends

cat >"$WORK/hello.sh" <<'PROG'
#!/bin/sh
printf 'Bonjour du programme [%s] [%s]' "$1" "$2"
PROG
chmod +x "$WORK/hello.sh"

mkdir "$WORK/src"
cat >"$WORK/src/issue.pag" <<PAG
@@ Sommaire
   Voir l'[Animation] du jour.

@@ Animation
@type E
CLS 7
CADRE 5 10 6 40 127 112 112 1 1
ECRIT 7 14 127 Une petite animation
TEMPO 18
$WORK/hello.sh un "deux trois"
PAUSE
BOUTON Arrivee
ECRIT 1 1 7 jamais

@@ Arrivee
   Vous voici sur la page d'arrivée.
PAG
"$BIN/paginor" bind "$WORK/src" --reader "$BIN/volumina-reader" -o "$WORK/issue" >/dev/null ||
  fail "paginor could not bind the sources"

# Everything the terminal receives, to see the child's output however briefly it stays.
t pipe-pane -t main "cat >>$WORK/pane.log"
run "./issue; echo \"[exit \$?]\""
wait_for "Animation] du jour."
keys Enter  # the first button is selected: follow it

# The box and its text, drawn by the script.
wait_for "Une petite animation"
screen | sed -n 5p | grep -qF "┌──────" || fail "no box at row 5"
# After the wait, the program prints its line, with its arguments, on the same terminal.
for i in $(seq 1 100); do
  grep -qF "Bonjour du programme [un] [deux trois]" "$WORK/pane.log" 2>/dev/null && break
  sleep 0.1
done
grep -qF "Bonjour du programme [un] [deux trois]" "$WORK/pane.log" || fail "the program did not run"
# The script now waits for a key; what it drew is still there.
sleep 0.3
screen | sed -n 7p | grep -qF "│   Une petite" || fail "the script's drawing did not stay"
screen | grep -qF "Bonjour du programme [un] [deux trois]" || fail "the program's line did not stay"

keys Space
wait_for "Vous voici sur la page d'arrivée."
screen | grep -qF "jamais" && fail "the line after BOUTON ran"

keys M-x
wait_for "Voulez-vous quitter ?"
literal o
wait_for "[exit 0]"
terminal_is_sane
t pipe-pane -t main  # closes the log before the work folder goes
sleep 0.2
echo "ok"
