#!/usr/bin/env bash
# The bound reader in a real terminal: first screen, a link by Tab and Enter, back with Esc, a
# click on a button, the quit question, the closing screen and exit code 0; the bare reader
# refuses to start with exit code 102.
source "$(dirname "$0")/lib.sh"
need paginor volumina-reader
"$BIN/paginor" bind "$SOURCE_DIR/tests/e2e/data/reader_session" --reader "$BIN/volumina-reader" \
  -o "$WORK/issue" >/dev/null
start_shell

run "./issue; echo \"[exit \$?]\""
wait_for "Bienvenue dans ce num"
wait_for "Aide F1"
wait_for "Introduction"
expect_line 3 "1/     7"
expect_line 25 " Home│Fin│▲│▼│↑│↓│←│→█ Boutons│Tab+│Tab-│<─┘│Esc│^PgDn█ Sommaire│^Home█ Aide F1"
# The selected button (the first one) on red: colour 1 of 16, or its 256-colour equivalent.
screen_colours | grep -qE $'\e\\[([0-9;]*;)?(41|48;5;124)mSommaire' || fail "the first button is not shown selected"

keys Tab
sleep 0.3
keys Enter
wait_for "faire défiler la page"
keys Escape
sleep 0.5
wait_for "Bienvenue dans ce num"

# A click on the "[Sommaire]" button (row 9, columns 9-18).
# Held a moment, as a hand does: the reader looks at the buttons as they are when it polls.
literal $'\e[<0;12;9M'
sleep 0.3
literal $'\e[<0;12;9m'
wait_for "SOMMAIRE DU NUM"

keys M-x
wait_for "Voulez-vous quitter ?"
literal o
wait_for "[exit 0]"
screen | grep -q "Cet Hyper-Texte à été réalisé grâce au Shareware :" || fail "no closing screen"
terminal_is_sane

run "clear; volumina-reader; echo \"[exit \$?]\""
wait_for "Attention !!!  Ce fichier a été altéré"
keys Enter
wait_for "[exit 102]"
echo "ok"
