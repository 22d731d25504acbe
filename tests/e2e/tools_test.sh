# The reader's tools in a real terminal: the keyword index opens a chapter, the history list
# goes back to an entry, and Alt-P writes the chapter to a file whose bytes are checked.
source "$(dirname "$0")/lib.sh"
need volumina-reader
command -v perl >/dev/null || { echo "skipped: no perl to bind the test document"; exit 77; }

# A reader bound with three chapters: the document follows the executable image (the ELF's
# section header table ends the file), with absolute text positions.
cp "$BIN/volumina-reader" "$WORK/volumina"
perl - "$WORK/volumina" <<'PERL'
use strict;
my $file = shift;
my $image = -s $file;
my @chapters = (
  ["Article", ["Un article `014[Suite]`023 ici.", "\x03\x05=", "Fin de l'article."]],
  ["Sommaire", ["Voir [Article]"]],
  ["Suite", ["Voici la suite."]],
);
my $table_start = $image + 59;
my $text_at = $table_start + 66 * @chapters;
my ($table, $texts) = ("", "");
for my $c (@chapters) {
  my ($name, $lines) = @$c;
  my $text = join("", map { "$_\r" } @$lines) . "\xFE\r";
  $text = join("", map { chr(ord($_) ^ 0xA5) } split(//, $text));
  # name, text position, kind, reserved, background, style 1, shadow 0, frame rows 2-24 and
  # columns 1-80, attributes, print allowed, ignored, no status, no title, "[" and "]" shown
  $table .= pack("A20 V a a C C C v4 v5 C C v3 v3 v v C",
                 $name, $text_at + length($texts), "T", "\0", 0, 1, 0, 2, 1, 24, 80,
                 0x1F, 0x1F, 0x17, 0x4F, 0x1E, 1, 0, 0, 0, 0, 0, 0, 0, ord("["), ord("]"), 1);
  $texts .= $text;
}
open(my $out, ">>", $file) or die;
binmode $out;
print $out "PAGINOR V2.43 (c) 1994 VOLUMINA.EXE\0\0\0\0", pack("V", $text_at), "/" x 16, $table, $texts;
close $out;
PERL

# What Alt-P is to write for "Article", reached back through the history from "Suite": UTF-8
# text with LF line ends.
printf 'Précédent: Sommaire             Courant : Article              Page :      1\n' > "$WORK/expected"
perl -CO -e 'print "\x{2500}" x 78, "\n\n"' >> "$WORK/expected"
printf "Un article {Suite} ici.\n=====\nFin de l'article.\n" >> "$WORK/expected"

# Going back flushes the keys typed ahead once the chapter shows: wait until the list has gone
# and the reader is reading keys again.
settle_after() {
  local i
  for i in $(seq 1 100); do
    screen | grep -qF -- "$1" || break
    sleep 0.1
  done
  sleep 0.5
}

start_shell
run "PC_MOUSE=off ./volumina; echo \"[exit \$?]\""
wait_for "Voir [Article]"

keys C-NPage                      # the keyword index
wait_for "Mots-Clés répertoriés"
screen | grep -q "Sommaire" || fail "the index does not list Sommaire"
keys Down Down Enter              # Article, Sommaire, Suite
wait_for "Voici la suite."

keys Enter                        # no button in "Suite": nothing happens
keys C-PPage                      # the history: Sommaire only
wait_for "Historique"
keys Enter
settle_after "Historique"
wait_for "Voir [Article]"

keys Enter                        # follow [Article]; then to Suite and back to Article by the list
wait_for "Fin de l'article."
keys C-NPage
wait_for "Mots-Clés répertoriés"
keys End Enter
wait_for "Voici la suite."
keys C-PPage
wait_for "Historique"
keys End Enter
settle_after "Historique"
wait_for "Fin de l'article."

keys M-p                          # print to a file
wait_for "Choix du périphérique de sortie"
literal d
wait_for "Fichier à Créer ?"
literal "Export.txt"
keys Enter
for i in $(seq 1 50); do [ -s "$WORK/Export.txt" ] && break; sleep 0.1; done
sleep 0.3
cmp "$WORK/expected" "$WORK/Export.txt" || fail "the export differs: $(od -c "$WORK/Export.txt" | head -20)"

keys M-x
wait_for "Voulez-vous quitter"
literal o
expect_exit 0
terminal_is_sane
echo "ok"
