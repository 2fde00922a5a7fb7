<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>ArchiveController</name>
    <message>
        <source>%1

The work goes on: the archive entries wait on this workstation and are delivered once the section is put right and the program started again.</source>
        <translation>%1

Die Arbeit geht weiter: Die Archiveinträge warten auf diesem Arbeitsplatz und werden übertragen, sobald der Abschnitt berichtigt und das Programm neu gestartet ist.</translation>
    </message>
    <message>
        <source>%1 archive entries could not be kept on this workstation and have not reached the archive: they are lost if the program closes now.

%2

Keep the program open, so that they can still be delivered? (No closes it, and they are lost.)</source>
        <translation>%1 Archiveinträge konnten auf diesem Arbeitsplatz nicht aufbewahrt werden und haben das Archiv nicht erreicht: Sie gehen verloren, wenn das Programm jetzt beendet wird.

%2

Das Programm geöffnet lassen, damit sie noch übertragen werden können? (Nein beendet es, und sie gehen verloren.)</translation>
    </message>
    <message>
        <source>The archive has not taken them yet.</source>
        <translation>Das Archiv hat sie noch nicht angenommen.</translation>
    </message>
    <message>
        <source>Archive</source>
        <translation>Archiv</translation>
    </message>
    <message>
        <source>%1

The archive no longer holds what this workstation saw in it. The work goes on and new entries are still added; &quot;corvale-tool archive verify&quot; names what is wrong. Tell the person who looks after the archive.</source>
        <translation>%1

Das Archiv enthält nicht mehr, was dieser Arbeitsplatz darin gesehen hat. Die Arbeit geht weiter, und neue Einträge werden weiterhin angefügt; „corvale-tool archive verify“ nennt, was nicht stimmt. Verständigen Sie die Person, die das Archiv betreut.</translation>
    </message>
    <message>
        <source>Entry %1 cannot be %2: it does not verify. %3 &quot;corvale-tool archive verify&quot; names what is wrong with the archive.</source>
        <translation>Eintrag %1 kann nicht %2 werden: Er besteht die Prüfung nicht. %3 „corvale-tool archive verify“ nennt, was am Archiv nicht stimmt.</translation>
    </message>
    <message>
        <source>Entry %1 cannot be %2: it does not match its hash.</source>
        <translation>Eintrag %1 kann nicht %2 werden: Er passt nicht zu seinem Hashwert.</translation>
    </message>
    <message>
        <source>Entry %1 cannot be %2: it is a save of the results file (%3 records), which keeps no identification.</source>
        <translation>Eintrag %1 kann nicht %2 werden: Er ist eine Speicherung der Ergebnisdatei (%3 Datensätze), die keine Identifizierung enthält.</translation>
    </message>
    <message>
        <source>recalled</source>
        <extracomment>Fills %2 of &quot;Entry %1 cannot be %2: ...&quot;.</extracomment>
        <translation>zurückgeholt</translation>
    </message>
    <message>
        <source>The entry cannot be recalled: %1</source>
        <translation>Der Eintrag kann nicht zurückgeholt werden: %1</translation>
    </message>
    <message>
        <source>The entry was made with system %1, which is not configured in %2 here. Nothing was changed.</source>
        <translation>Der Eintrag wurde mit System %1 erstellt, das hier in %2 nicht eingerichtet ist. Es wurde nichts geändert.</translation>
    </message>
    <message>
        <source>The entry&apos;s identification could not be shown in full: %1</source>
        <translation>Die Identifizierung des Eintrags konnte nicht vollständig angezeigt werden: %1</translation>
    </message>
    <message>
        <source>The data files of system %1 have changed since this entry was made: the identification shown now may give other odds than it did then. Print from Find in Archive gives the report as it was.</source>
        <translation>Die Datendateien von System %1 haben sich geändert, seit dieser Eintrag erstellt wurde: Die jetzt angezeigte Identifizierung kann andere Odds ergeben als damals. Drucken aus „Im Archiv suchen“ liefert den Bericht, wie er damals war.</translation>
    </message>
    <message>
        <source>printed</source>
        <extracomment>Fills %2 of &quot;Entry %1 cannot be %2: ...&quot;.</extracomment>
        <translation>gedruckt</translation>
    </message>
</context>
<context>
    <name>ArchiveEntryModel</name>
    <message>
        <source>%1 (does not verify)</source>
        <translation>%1 (Prüfung fehlgeschlagen)</translation>
    </message>
    <message>
        <source>Entry</source>
        <translation>Eintrag</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Aktion</translation>
    </message>
    <message>
        <source>Acc. Number</source>
        <translation>Eingangsnr.</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Organism</source>
        <translation>Organismus</translation>
    </message>
    <message>
        <source>System</source>
        <translation>System</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>Workstation</source>
        <translation>Arbeitsplatz</translation>
    </message>
    <message>
        <source>Results File</source>
        <translation>Ergebnisdatei</translation>
    </message>
</context>
<context>
    <name>DetailsPage</name>
    <message>
        <source>Accession Number</source>
        <translation>Eingangsnummer</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Patient and specimen details</source>
        <translation>Patienten- und Probendaten</translation>
    </message>
    <message>
        <source>Specimen Type</source>
        <translation>Probenart</translation>
    </message>
    <message>
        <source>Source (Ward/Location)</source>
        <translation>Einsender (Station/Ort)</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Bemerkungen</translation>
    </message>
    <message>
        <source>&amp;Clear</source>
        <translation>&amp;Leeren</translation>
    </message>
    <message>
        <source>Clear all fields except Date</source>
        <translation>Alle Felder außer Datum leeren</translation>
    </message>
    <message>
        <source>&amp;Insert Item into List</source>
        <translation>Eintrag in Liste &amp;einfügen</translation>
    </message>
    <message>
        <source>&amp;Delete Item from List</source>
        <translation>Eintrag aus Liste &amp;löschen</translation>
    </message>
    <message>
        <source>%1: at most %2 characters. What was typed or pasted was not entered.</source>
        <translation>%1: höchstens %2 Zeichen. Das Getippte oder Eingefügte wurde nicht übernommen.</translation>
    </message>
    <message>
        <source>The built-in specimen types are offered instead</source>
        <translation>Stattdessen werden die eingebauten Probenarten angeboten</translation>
    </message>
    <message>
        <source>The list of sources starts empty</source>
        <translation>Die Liste der Einsender beginnt leer</translation>
    </message>
    <message>
        <source>

%1, and %2 is left as it is when the program closes.</source>
        <translation>

%1, und %2 bleibt beim Beenden des Programms unverändert.</translation>
    </message>
    <message>
        <source>Cannot create file %1.</source>
        <translation>Die Datei %1 kann nicht angelegt werden.</translation>
    </message>
    <message>
        <source>%1: at most %2 characters.</source>
        <translation>%1: höchstens %2 Zeichen.</translation>
    </message>
    <message>
        <source>%1: at most %2 lines.</source>
        <translation>%1: höchstens %2 Zeilen.</translation>
    </message>
    <message>
        <source> What was typed or pasted was not entered.</source>
        <translation> Das Getippte oder Eingefügte wurde nicht übernommen.</translation>
    </message>
    <message>
        <source>%1: more was typed, scanned or pasted than its %2 characters, and what did not fit was not entered; the field holds &quot;%3&quot;, which may not be the whole number. Correct it (any change to the field removes its mark), then try again.</source>
        <translation>%1: Es wurde mehr getippt, gescannt oder eingefügt als die %2 Zeichen des Felds, und was nicht passte, wurde nicht übernommen; das Feld enthält „%3“, womöglich nicht die ganze Nummer. Berichtigen Sie sie (jede Änderung am Feld entfernt die Markierung) und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>Cut at %1 characters: correct the number.</source>
        <translation>Nach %1 Zeichen abgeschnitten: Nummer berichtigen.</translation>
    </message>
</context>
<context>
    <name>FindArchiveForm</name>
    <message>
        <source>Find in Archive</source>
        <translation>Im Archiv suchen</translation>
    </message>
    <message>
        <source>The beginning of the name, in any case</source>
        <translation>Der Anfang des Namens, Groß-/Kleinschreibung beliebig</translation>
    </message>
    <message>
        <source>The beginning of the organism&apos;s name, in any case</source>
        <translation>Der Anfang des Organismusnamens, Groß-/Kleinschreibung beliebig</translation>
    </message>
    <message>
        <source>&amp;Acc. Number:</source>
        <translation>&amp;Eingangsnr.:</translation>
    </message>
    <message>
        <source>&amp;Name:</source>
        <translation>&amp;Name:</translation>
    </message>
    <message>
        <source>Days:</source>
        <translation>Tage:</translation>
    </message>
    <message>
        <source>&amp;Organism:</source>
        <translation>&amp;Organismus:</translation>
    </message>
    <message>
        <source>S&amp;ystem:</source>
        <translation>S&amp;ystem:</translation>
    </message>
    <message>
        <source>&amp;Search</source>
        <translation>&amp;Suchen</translation>
    </message>
    <message>
        <source>Show the entry&apos;s identification and details in the window</source>
        <translation>Identifizierung und Daten des Eintrags im Fenster anzeigen</translation>
    </message>
    <message>
        <source>Print the entry&apos;s report as it was printed then</source>
        <translation>Den Bericht des Eintrags so drucken, wie er damals gedruckt wurde</translation>
    </message>
    <message>
        <source>Find in Archive - %1</source>
        <translation>Im Archiv suchen - %1</translation>
    </message>
    <message>
        <source>No archive is set up.</source>
        <translation>Es ist kein Archiv eingerichtet.</translation>
    </message>
    <message>
        <source>The day From (%1) is after the day To (%2): no entry can match. Correct one of them.</source>
        <translation>Der Tag Von (%1) liegt nach dem Tag Bis (%2): Kein Eintrag kann passen. Berichtigen Sie einen der beiden.</translation>
    </message>
    <message>
        <source>Searching the archive...</source>
        <translation>Archiv wird durchsucht...</translation>
    </message>
    <message>
        <source>The archive could not be searched: %1</source>
        <translation>Das Archiv konnte nicht durchsucht werden: %1</translation>
    </message>
    <message>
        <source>More than %1 entries match; the newest %1 are listed. Narrow the search to see the others.</source>
        <translation>Mehr als %1 Einträge passen; die neuesten %1 sind aufgeführt. Schränken Sie die Suche ein, um die übrigen zu sehen.</translation>
    </message>
    <message>
        <source>No entry matches.</source>
        <translation>Kein Eintrag passt.</translation>
    </message>
    <message>
        <source>1 entry matches.</source>
        <translation>1 Eintrag passt.</translation>
    </message>
    <message numerus="yes">
        <source>%n entries match.</source>
        <translation>
            <numerusform>%n Eintrag passt.</numerusform>
            <numerusform>%n Einträge passen.</numerusform>
        </translation>
    </message>
    <message>
        <source> One of them does not verify (in red): the archive was changed there, and it cannot be recalled or printed. &quot;corvale-tool archive verify&quot; names what is wrong.</source>
        <translation> Einer davon besteht die Prüfung nicht (rot): Das Archiv wurde dort verändert, und er kann weder zurückgeholt noch gedruckt werden. „corvale-tool archive verify“ nennt, was nicht stimmt.</translation>
    </message>
    <message>
        <source> %1 of them do not verify (in red): the archive was changed there, and they cannot be recalled or printed. &quot;corvale-tool archive verify&quot; names what is wrong.</source>
        <translation> %1 davon bestehen die Prüfung nicht (rot): Das Archiv wurde dort verändert, und sie können weder zurückgeholt noch gedruckt werden. „corvale-tool archive verify“ nennt, was nicht stimmt.</translation>
    </message>
    <message>
        <source>&amp;From</source>
        <translation>&amp;Von</translation>
    </message>
    <message>
        <source>&amp;To</source>
        <translation>&amp;Bis</translation>
    </message>
    <message>
        <source>&amp;Recall</source>
        <translation>&amp;Zurückholen</translation>
    </message>
    <message>
        <source>&amp;Print...</source>
        <translation>&amp;Drucken...</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>HelpWindow</name>
    <message>
        <source>Corvale 2009 Help</source>
        <translation>Corvale 2009 Hilfe</translation>
    </message>
    <message>
        <source>&amp;Contents</source>
        <translation>&amp;Inhalt</translation>
    </message>
    <message>
        <source>&amp;Index</source>
        <translation>In&amp;dex</translation>
    </message>
    <message>
        <source>&lt; &amp;Back</source>
        <translation>&lt; &amp;Zurück</translation>
    </message>
    <message>
        <source>&amp;Forward &gt;</source>
        <translation>&amp;Vor &gt;</translation>
    </message>
    <message>
        <source>&lt;h2&gt;Help file not found&lt;/h2&gt;&lt;p&gt;The help page &lt;b&gt;%1&lt;/b&gt; of the help file &lt;b&gt;%2&lt;/b&gt; could not be found.&lt;/p&gt;&lt;p&gt;The help is looked for in the folder &lt;code&gt;help/%2&lt;/code&gt; of the working folder and in the program&apos;s installation. Reinstalling the program restores it.&lt;/p&gt;</source>
        <translation>&lt;h2&gt;Hilfedatei nicht gefunden&lt;/h2&gt;&lt;p&gt;Die Hilfeseite &lt;b&gt;%1&lt;/b&gt; der Hilfedatei &lt;b&gt;%2&lt;/b&gt; wurde nicht gefunden.&lt;/p&gt;&lt;p&gt;Die Hilfe wird im Ordner &lt;code&gt;help/%2&lt;/code&gt; des Arbeitsordners und in der Installation des Programms gesucht. Eine Neuinstallation des Programms stellt sie wieder her.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>IdSession</name>
    <message>
        <source>No organism fits this profile.</source>
        <translation>Kein Organismus passt zu diesem Profil.</translation>
    </message>
</context>
<context>
    <name>IdentificationPage</name>
    <message>
        <source>Test results and octal code</source>
        <translation>Testergebnisse und Oktalcode</translation>
    </message>
    <message>
        <source>TEST RESULTS</source>
        <translation>TESTERGEBNISSE</translation>
    </message>
    <message>
        <source>Rule</source>
        <extracomment>A screen reader&apos;s name for the horizontal line under the title.</extracomment>
        <translation>Linie</translation>
    </message>
    <message>
        <source>Test results</source>
        <translation>Testergebnisse</translation>
    </message>
    <message>
        <source>IDENTIFICATION TABLE</source>
        <translation>IDENTIFIZIERUNGSTABELLE</translation>
    </message>
    <message>
        <source>Identification table and comments</source>
        <translation>Identifizierungstabelle und Kommentare</translation>
    </message>
    <message>
        <source>IDENTIFICATION TABLE for %1</source>
        <translation>IDENTIFIZIERUNGSTABELLE für %1</translation>
    </message>
    <message>
        <source>Identification table</source>
        <translation>Identifizierungstabelle</translation>
    </message>
    <message>
        <source>Comments</source>
        <translation>Kommentare</translation>
    </message>
</context>
<context>
    <name>LisController</name>
    <message>
        <source>%1

The work goes on, but no result is sent to the laboratory information system until the section is put right and the program started again.</source>
        <translation>%1

Die Arbeit geht weiter, aber es wird kein Ergebnis an das Laborinformationssystem gesendet, bis der Abschnitt berichtigt und das Programm neu gestartet ist.</translation>
    </message>
</context>
<context>
    <name>OctalCodeEdit</name>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Einfügen</translation>
    </message>
</context>
<context>
    <name>PanelNotice</name>
    <message>
        <source>%1 news: point here to read it.</source>
        <extracomment>In a narrow status panel; %1: the subsystem (&quot;Archive&quot;, &quot;LIS&quot;).</extracomment>
        <translation>Neues von %1: zum Lesen hierauf zeigen.</translation>
    </message>
</context>
<context>
    <name>ReportPrinter</name>
    <message>
        <source>The printer %1 could not start the job.</source>
        <translation>Der Drucker %1 konnte den Auftrag nicht beginnen.</translation>
    </message>
    <message>
        <source>The file %1 could not be written.</source>
        <translation>Die Datei %1 konnte nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The printer reported an error; the report may not have been printed.</source>
        <translation>Der Drucker meldete einen Fehler; der Bericht wurde möglicherweise nicht gedruckt.</translation>
    </message>
</context>
<context>
    <name>ResultsCommands</name>
    <message>
        <source>1 record</source>
        <translation>1 Datensatz</translation>
    </message>
    <message numerus="yes">
        <source>%n records</source>
        <translation>
            <numerusform>%n Datensatz</numerusform>
            <numerusform>%n Datensätze</numerusform>
        </translation>
    </message>
    <message>
        <source>Changes to the results file %1 cannot be kept for recovery after a crash (%2).

They are safe once saved: save often until this is put right.</source>
        <translation>Änderungen an der Ergebnisdatei %1 können nicht für eine Wiederherstellung nach einem Absturz festgehalten werden (%2).

Gespeichert sind sie sicher: Speichern Sie oft, bis dies behoben ist.</translation>
    </message>
    <message>
        <source>workstation %1 (user %2)</source>
        <extracomment>%1: a computer&apos;s host name; %2: a login name.</extracomment>
        <translation>Arbeitsplatz %1 (Benutzer %2)</translation>
    </message>
    <message>
        <source>%1 is now open on %2 as well</source>
        <extracomment>%1: the results file; %2: one or more &quot;workstation ... (user ...)&quot; joined by &quot; and on &quot;.</extracomment>
        <translation>%1 ist jetzt auch auf %2 geöffnet</translation>
    </message>
    <message>
        <source> and on </source>
        <translation> und auf </translation>
    </message>
    <message>
        <source>Warning</source>
        <extracomment>%4 and %5 are the texts below (&quot;on which the unsaved changes were made&quot; ...); Yes, No and Cancel are the message box&apos;s buttons.</extracomment>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>The results file %1 on disk no longer holds %2 of the %3 records %4. Another program may have emptied, replaced or cut off the file.

Keep them? Yes keeps these records: they are saved with the file. No takes them as deleted elsewhere: they leave the list. Cancel %5.</source>
        <translation>Die Ergebnisdatei %1 auf dem Datenträger enthält %2 der %3 Datensätze nicht mehr, %4. Ein anderes Programm hat die Datei womöglich geleert, ersetzt oder gekürzt.

Behalten? Ja behält diese Datensätze: Sie werden mit der Datei gespeichert. Nein nimmt sie als anderswo gelöscht: Sie verlassen die Liste. Abbrechen %5.</translation>
    </message>
    <message>
        <source>on which the unsaved changes were made</source>
        <translation>an denen die ungespeicherten Änderungen vorgenommen wurden</translation>
    </message>
    <message>
        <source>it held when it was opened or last saved here</source>
        <translation>die sie beim Öffnen oder letzten Speichern hier enthielt</translation>
    </message>
    <message>
        <source>restores nothing now; the changes are offered again at the next start</source>
        <translation>stellt jetzt nichts wieder her; die Änderungen werden beim nächsten Start wieder angeboten</translation>
    </message>
    <message>
        <source>saves nothing now</source>
        <translation>speichert jetzt nichts</translation>
    </message>
    <message>
        <source>Corvale Results Files (*.cvr)</source>
        <translation>Corvale-Ergebnisdateien (*.cvr)</translation>
    </message>
    <message>
        <source>Notes on reading the results file %1:

</source>
        <translation>Hinweise zum Lesen der Ergebnisdatei %1:

</translation>
    </message>
    <message>
        <source>

Nothing in the file is lost: what the list does not show is kept and saved as it is; only a record that is replaced or deleted gives it up.</source>
        <translation>

Nichts in der Datei geht verloren: Was die Liste nicht zeigt, bleibt erhalten und wird unverändert gespeichert; nur ein Datensatz, der ersetzt oder gelöscht wird, gibt es auf.</translation>
    </message>
    <message>
        <source>Corvale 2009 ended without saving its changes to %1:

%2

Open %3 (File, Open) to restore them.</source>
        <translation>Corvale 2009 wurde beendet, ohne seine Änderungen an %1 zu speichern:

%2

Öffnen Sie %3 (Datei, Öffnen), um sie wiederherzustellen.</translation>
    </message>
    <message>
        <source>another results file</source>
        <translation>einer anderen Ergebnisdatei</translation>
    </message>
    <message>
        <source>other results files</source>
        <translation>anderen Ergebnisdateien</translation>
    </message>
    <message>
        <source>it</source>
        <translation>sie</translation>
    </message>
    <message>
        <source>each</source>
        <translation>jede davon</translation>
    </message>
    <message>
        <source>workstation %1 (user %2, %3, since %4)</source>
        <translation>Arbeitsplatz %1 (Benutzer %2, %3, seit %4)</translation>
    </message>
    <message>
        <source>The results file %1 is open on %2 as well.

It is opened here too. Each Save merges the records of all of them: none is lost.</source>
        <translation>Die Ergebnisdatei %1 ist auch auf %2 geöffnet.

Sie wird auch hier geöffnet. Jedes Speichern führt die Datensätze aller zusammen: Keiner geht verloren.</translation>
    </message>
    <message>
        <source>Unsaved changes to the results file %1 were left by a program that ended unexpectedly, but they cannot be read (%2).

They are kept in %3.</source>
        <translation>Ein unerwartet beendetes Programm hat ungespeicherte Änderungen an der Ergebnisdatei %1 hinterlassen, sie können aber nicht gelesen werden (%2).

Sie werden in %3 aufbewahrt.</translation>
    </message>
    <message>
        <source>%1 added</source>
        <translation>%1 hinzugefügt</translation>
    </message>
    <message>
        <source>%1 deleted or replaced</source>
        <translation>%1 gelöscht oder ersetzt</translation>
    </message>
    <message>
        <source>the order of the records changed</source>
        <translation>die Reihenfolge der Datensätze geändert</translation>
    </message>
    <message>
        <source>Corvale 2009 ended without saving its changes to the results file %1 (changes begun %2): %3.

Restore them? Yes brings them back as unsaved changes, to be saved as usual. No discards them. Cancel keeps them for the next start.</source>
        <translation>Corvale 2009 wurde beendet, ohne seine Änderungen an der Ergebnisdatei %1 zu speichern (Änderungen begonnen %2): %3.

Wiederherstellen? Ja holt sie als ungespeicherte Änderungen zurück, die wie gewohnt gespeichert werden. Nein verwirft sie. Abbrechen bewahrt sie für den nächsten Start auf.</translation>
    </message>
    <message>
        <source>Restore Unsaved Changes</source>
        <translation>Ungespeicherte Änderungen wiederherstellen</translation>
    </message>
    <message>
        <source>The unsaved changes to %1 were restored by another copy of the program; save them there.</source>
        <translation>Die ungespeicherten Änderungen an %1 wurden von einer anderen Instanz des Programms wiederhergestellt; speichern Sie sie dort.</translation>
    </message>
    <message>
        <source>Not all of the unsaved changes to %1 could be restored: %2. What could be read is back; the journal is kept in %3.</source>
        <translation>Nicht alle ungespeicherten Änderungen an %1 konnten wiederhergestellt werden: %2. Was gelesen werden konnte, ist zurück; das Journal wird in %3 aufbewahrt.</translation>
    </message>
    <message>
        <source>The unsaved changes to %1 could not be restored: %2. The journal is kept in %3.</source>
        <translation>Die ungespeicherten Änderungen an %1 konnten nicht wiederhergestellt werden: %2. Das Journal wird in %3 aufbewahrt.</translation>
    </message>
    <message>
        <source>Save changes to results file </source>
        <translation>Änderungen speichern in Ergebnisdatei </translation>
    </message>
    <message>
        <source>New Results File</source>
        <translation>Neue Ergebnisdatei</translation>
    </message>
    <message>
        <source>Open Results File</source>
        <translation>Ergebnisdatei öffnen</translation>
    </message>
    <message>
        <source>The results file %1 had been changed elsewhere since it was opened or saved here. Both sets of changes are saved.</source>
        <translation>Die Ergebnisdatei %1 war seit dem Öffnen oder Speichern hier anderswo geändert worden. Beide Änderungen sind gespeichert.</translation>
    </message>
    <message>
        <source>The results file %1 had been changed elsewhere since it was opened or saved here. The list now shows those changes.</source>
        <translation>Die Ergebnisdatei %1 war seit dem Öffnen oder Speichern hier anderswo geändert worden. Die Liste zeigt jetzt diese Änderungen.</translation>
    </message>
    <message>
        <source>1 record from elsewhere is now in the list.</source>
        <translation>1 Datensatz von anderswo ist jetzt in der Liste.</translation>
    </message>
    <message numerus="yes">
        <source>%n records from elsewhere are now in the list.</source>
        <translation>
            <numerusform>%n Datensatz von anderswo ist jetzt in der Liste.</numerusform>
            <numerusform>%n Datensätze von anderswo sind jetzt in der Liste.</numerusform>
        </translation>
    </message>
    <message>
        <source>1 record deleted or replaced elsewhere is no longer in the list.</source>
        <translation>1 anderswo gelöschter oder ersetzter Datensatz ist nicht mehr in der Liste.</translation>
    </message>
    <message numerus="yes">
        <source>%n records deleted or replaced elsewhere are no longer in the list.</source>
        <translation>
            <numerusform>%n anderswo gelöschter oder ersetzter Datensatz ist nicht mehr in der Liste.</numerusform>
            <numerusform>%n anderswo gelöschte oder ersetzte Datensätze sind nicht mehr in der Liste.</numerusform>
        </translation>
    </message>
    <message>
        <source>The list now shows the file as saved: %1.</source>
        <translation>Die Liste zeigt jetzt die Datei wie gespeichert: %1.</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Speichern unter</translation>
    </message>
    <message>
        <source>The file %1 that was there before is kept as %2.</source>
        <translation>Die zuvor vorhandene Datei %1 wird als %2 aufbewahrt.</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>CSV Files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <source>HL7 Messages (*.hl7)</source>
        <translation>HL7-Nachrichten (*.hl7)</translation>
    </message>
    <message>
        <source>FHIR JSON Files (*.json)</source>
        <translation>FHIR-JSON-Dateien (*.json)</translation>
    </message>
    <message>
        <source>Records exported: %1 of %2.
File: %3</source>
        <translation>Exportierte Datensätze: %1 von %2.
Datei: %3</translation>
    </message>
    <message>
        <source>

Left out, dated outside the chosen range: %1.</source>
        <translation>

Ausgelassen, außerhalb des gewählten Zeitraums datiert: %1.</translation>
    </message>
    <message>
        <source>

Exported with a date that cannot be read, marked as such: %1.</source>
        <translation>

Mit unlesbarem Datum exportiert und so gekennzeichnet: %1.</translation>
    </message>
    <message>
        <source>

Dated after today, exported with the date as written and marked: %1.</source>
        <translation>

Nach heute datiert, mit dem Datum wie geschrieben exportiert und gekennzeichnet: %1.</translation>
    </message>
    <message>
        <source>

Characters FHIR cannot hold (control characters, blanks other than the space), exported as spaces: %1.</source>
        <translation>

Zeichen, die FHIR nicht aufnehmen kann (Steuerzeichen, Leerraum außer dem Leerzeichen), als Leerzeichen exportiert: %1.</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>The record cannot be kept: its line in the results file would be %1 characters long, and a line holds %2.

%3 is %4 characters long; it takes %5. Shorten it, then try again.</source>
        <translation>Der Datensatz kann nicht gespeichert werden: Seine Zeile in der Ergebnisdatei wäre %1 Zeichen lang, eine Zeile fasst %2.

%3 ist %4 Zeichen lang; es belegt %5. Kürzen Sie es und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>%1 The record would name no organism.

Keep the record without an organism?</source>
        <translation>%1 Der Datensatz würde keinen Organismus nennen.

Datensatz ohne Organismus speichern?</translation>
    </message>
    <message>
        <source>Append new record at end of file?</source>
        <translation>Neuen Datensatz am Ende der Datei anfügen?</translation>
    </message>
    <message>
        <source>Insert new record before selected record?</source>
        <translation>Neuen Datensatz vor dem gewählten Datensatz einfügen?</translation>
    </message>
    <message>
        <source>Replace selected record with new record?</source>
        <translation>Gewählten Datensatz durch neuen Datensatz ersetzen?</translation>
    </message>
    <message>
        <source>Delete selected record?</source>
        <translation>Gewählten Datensatz löschen?</translation>
    </message>
    <message>
        <source>1 record replaced here had also been replaced or deleted elsewhere: every version of them is kept, side by side.</source>
        <translation>1 hier ersetzter Datensatz war auch anderswo ersetzt oder gelöscht worden: Jede Fassung bleibt erhalten, nebeneinander.</translation>
    </message>
    <message numerus="yes">
        <source>%n records replaced here had also been replaced or deleted elsewhere: every version of them is kept, side by side.</source>
        <translation>
            <numerusform>%n hier ersetzter Datensatz war auch anderswo ersetzt oder gelöscht worden: Jede Fassung bleibt erhalten, nebeneinander.</numerusform>
            <numerusform>%n hier ersetzte Datensätze waren auch anderswo ersetzt oder gelöscht worden: Jede Fassung bleibt erhalten, nebeneinander.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ResultsGrid</name>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Spec Num</source>
        <translation>Eingangsnr.</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Sys ID</source>
        <translation>System</translation>
    </message>
    <message>
        <source>Oct Index</source>
        <translation>Oktalcode</translation>
    </message>
    <message>
        <source>Preferred Organism ID</source>
        <translation>Bevorzugte Identifizierung</translation>
    </message>
    <message>
        <source>Probability</source>
        <translation>Wahrscheinlichkeit</translation>
    </message>
    <message>
        <source>% Prob</source>
        <translation>% Wahrsch.</translation>
    </message>
    <message>
        <source>Specimen</source>
        <translation>Probenart</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Einsender</translation>
    </message>
    <message>
        <source>Notes Line 1</source>
        <translation>Bemerkung 1</translation>
    </message>
    <message>
        <source>Notes Line 2</source>
        <translation>Bemerkung 2</translation>
    </message>
    <message>
        <source>Notes Line 3</source>
        <translation>Bemerkung 3</translation>
    </message>
    <message>
        <source>Notes Line 4</source>
        <translation>Bemerkung 4</translation>
    </message>
</context>
<context>
    <name>ResultsPage</name>
    <message>
        <source>Results file</source>
        <translation>Ergebnisdatei</translation>
    </message>
    <message>
        <source>Results file records</source>
        <translation>Datensätze der Ergebnisdatei</translation>
    </message>
</context>
<context>
    <name>TExportForm</name>
    <message>
        <source>Export Results</source>
        <translation>Ergebnisse exportieren</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>&amp;CSV, each field exact (UTF-8)</source>
        <translation>&amp;CSV, jedes Feld genau (UTF-8)</translation>
    </message>
    <message>
        <source>CSV to open in a &amp;spreadsheet (codes, odds and dates kept as text)</source>
        <translation>CSV zum Öffnen in einer &amp;Tabellenkalkulation (Codes, Odds und Daten als Text)</translation>
    </message>
    <message>
        <source>&amp;HL7 v2.5.1 messages (ORU^R01)</source>
        <translation>&amp;HL7-v2.5.1-Nachrichten (ORU^R01)</translation>
    </message>
    <message>
        <source>FHIR R4 &amp;bundle (JSON)</source>
        <translation>FHIR-R4-&amp;Bundle (JSON)</translation>
    </message>
    <message>
        <source>Records dated</source>
        <translation>Datensätze datiert</translation>
    </message>
    <message>
        <source>&amp;From</source>
        <translation>&amp;Von</translation>
    </message>
    <message>
        <source>&amp;To</source>
        <translation>&amp;Bis</translation>
    </message>
    <message>
        <source>Both days included. Records whose date cannot be read are always exported, marked as such.</source>
        <translation>Beide Tage eingeschlossen. Datensätze mit unlesbarem Datum werden immer exportiert und als solche gekennzeichnet.</translation>
    </message>
    <message>
        <source>The From date is later than the To date.</source>
        <translation>Das Von-Datum liegt nach dem Bis-Datum.</translation>
    </message>
    <message>
        <source>&amp;Export...</source>
        <translation>&amp;Exportieren...</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Organism Identification</source>
        <translation>Organismus-Identifizierung</translation>
    </message>
    <message>
        <source>Patient/Specimen Details</source>
        <translation>Patienten-/Probendaten</translation>
    </message>
    <message>
        <source>Results File</source>
        <translation>Ergebnisdatei</translation>
    </message>
    <message>
        <source>No identification system is chosen.</source>
        <translation>Es ist kein Identifizierungssystem gewählt.</translation>
    </message>
    <message>
        <source>Open elsewhere</source>
        <translation>Anderswo geöffnet</translation>
    </message>
    <message>
        <source>Some entries of the configuration file are left out</source>
        <translation>Einige Einträge der Konfigurationsdatei werden ausgelassen</translation>
    </message>
    <message>
        <source>Some settings of the configuration file are used otherwise than written</source>
        <translation>Einige Einstellungen der Konfigurationsdatei werden anders verwendet als geschrieben</translation>
    </message>
    <message>
        <source>Main window</source>
        <translation>Hauptfenster</translation>
    </message>
    <message>
        <source>Menu bar</source>
        <translation>Menüleiste</translation>
    </message>
    <message>
        <source>Tool bar</source>
        <translation>Werkzeugleiste</translation>
    </message>
    <message>
        <source>Status bar</source>
        <translation>Statusleiste</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Seiten</translation>
    </message>
    <message>
        <source>Page</source>
        <translation>Seite</translation>
    </message>
    <message>
        <source>The configuration file %1 was not found in the working folder %2, so there are no identification systems to choose from.

Corvale reads %1 and the systems&apos; data files from the folder it is started in:
- start it with the &quot;corvale&quot; command or from the applications menu, which start it in your own working folder (with the demonstration data the first time);
- or set CORVALE_DATA_DIR to your laboratory&apos;s data folder before starting it;
- or start it in the folder that holds %1 and the data files.%3</source>
        <translation>Die Konfigurationsdatei %1 wurde im Arbeitsordner %2 nicht gefunden, daher gibt es keine Identifizierungssysteme zur Auswahl.

Corvale liest %1 und die Datendateien der Systeme aus dem Ordner, in dem es gestartet wird:
- starten Sie es mit dem Befehl „corvale“ oder aus dem Anwendungsmenü, die es in Ihrem eigenen Arbeitsordner starten (beim ersten Mal mit den Demonstrationsdaten);
- oder setzen Sie CORVALE_DATA_DIR vor dem Start auf den Datenordner Ihres Labors;
- oder starten Sie es in dem Ordner, der %1 und die Datendateien enthält.%3</translation>
    </message>
    <message>
        <source>

The demonstration data are in %1.</source>
        <translation>

Die Demonstrationsdaten liegen in %1.</translation>
    </message>
    <message>
        <source>No identification system was chosen: the System menu of %1 holds no system to start with (the first entry inside its second top-level entry). Choose a system from the System menu.</source>
        <translation>Es wurde kein Identifizierungssystem gewählt: Das Menü System von %1 enthält kein System für den Start (der erste Eintrag in seinem zweiten obersten Eintrag). Wählen Sie ein System im Menü System.</translation>
    </message>
    <message>
        <source>No identification system was chosen: the entry of the System menu of %1 that the program starts with (the first inside its second top-level entry), &quot;%2&quot;, is a heading, not a system. Choose a system from the System menu.</source>
        <translation>Es wurde kein Identifizierungssystem gewählt: Der Eintrag des Menüs System von %1, mit dem das Programm startet (der erste in seinem zweiten obersten Eintrag), „%2“, ist eine Überschrift, kein System. Wählen Sie ein System im Menü System.</translation>
    </message>
    <message>
        <source>

System %1 was not loaded; system %2 stays in use.</source>
        <translation>

System %1 wurde nicht geladen; System %2 bleibt in Gebrauch.</translation>
    </message>
    <message>
        <source>

System %1 was not loaded; no system is in use.</source>
        <translation>

System %1 wurde nicht geladen; kein System ist in Gebrauch.</translation>
    </message>
    <message>
        <source>The data files of system %1 have faults; identifications may be affected. Have the data set checked.

</source>
        <translation>Die Datendateien von System %1 sind fehlerhaft; Identifizierungen können betroffen sein. Lassen Sie den Datensatz prüfen.

</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;New...</source>
        <translation>&amp;Neu...</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>Ö&amp;ffnen...</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>Speichern &amp;unter...</translation>
    </message>
    <message>
        <source>&amp;Export...</source>
        <translation>&amp;Exportieren...</translation>
    </message>
    <message>
        <source>&amp;Print...</source>
        <translation>&amp;Drucken...</translation>
    </message>
    <message>
        <source>P&amp;rint Setup...</source>
        <translation>Drucker&amp;einrichtung...</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Append...</source>
        <translation>&amp;Anfügen...</translation>
    </message>
    <message>
        <source>&amp;Insert...</source>
        <translation>&amp;Einfügen...</translation>
    </message>
    <message>
        <source>R&amp;eplace...</source>
        <translation>E&amp;rsetzen...</translation>
    </message>
    <message>
        <source>&amp;Delete...</source>
        <translation>&amp;Löschen...</translation>
    </message>
    <message>
        <source>&amp;Sort...</source>
        <translation>&amp;Sortieren...</translation>
    </message>
    <message>
        <source>&amp;Recall</source>
        <translation>&amp;Zurückholen</translation>
    </message>
    <message>
        <source>&amp;Find in Archive...</source>
        <translation>&amp;Im Archiv suchen...</translation>
    </message>
    <message>
        <source>&amp;System</source>
        <translation>S&amp;ystem</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>Page 1</source>
        <translation>Seite 1</translation>
    </message>
    <message>
        <source>Page 2</source>
        <translation>Seite 2</translation>
    </message>
    <message>
        <source>Page 3</source>
        <translation>Seite 3</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Contents</source>
        <translation>&amp;Inhalt</translation>
    </message>
    <message>
        <source>&amp;Search for Help On...</source>
        <translation>Hilfe &amp;suchen zu...</translation>
    </message>
    <message>
        <source>&amp;How to Use Help</source>
        <translation>Hilfe &amp;verwenden</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>Ü&amp;ber...</translation>
    </message>
    <message>
        <source>New results file</source>
        <translation>Neue Ergebnisdatei</translation>
    </message>
    <message>
        <source>Open results file</source>
        <translation>Ergebnisdatei öffnen</translation>
    </message>
    <message>
        <source>Save results file</source>
        <translation>Ergebnisdatei speichern</translation>
    </message>
    <message>
        <source>Print report</source>
        <translation>Bericht drucken</translation>
    </message>
    <message>
        <source>The current accession number</source>
        <translation>Die aktuelle Eingangsnummer</translation>
    </message>
    <message>
        <source>The current name</source>
        <translation>Der aktuelle Name</translation>
    </message>
    <message>
        <source>The current system ID</source>
        <translation>Die Kennung des aktuellen Systems</translation>
    </message>
    <message>
        <source>The current system title</source>
        <translation>Der Titel des aktuellen Systems</translation>
    </message>
    <message>
        <source>The current results file</source>
        <translation>Die aktuelle Ergebnisdatei</translation>
    </message>
    <message>
        <source>Positive Result  (+)</source>
        <translation>Positives Ergebnis  (+)</translation>
    </message>
    <message>
        <source>Negative Result  (-)</source>
        <translation>Negatives Ergebnis  (-)</translation>
    </message>
    <message>
        <source>Indeterminate Result  (?)</source>
        <translation>Unklares Ergebnis  (?)</translation>
    </message>
    <message>
        <source>No organism of the table is the preferred identification.</source>
        <translation>Kein Organismus der Tabelle ist die bevorzugte Identifizierung.</translation>
    </message>
</context>
<context>
    <name>TSortForm</name>
    <message>
        <source>Sort Results File</source>
        <translation>Ergebnisdatei sortieren</translation>
    </message>
    <message>
        <source> Sort by </source>
        <translation> Sortieren nach </translation>
    </message>
    <message>
        <source>&amp;Ascending</source>
        <translation>&amp;Aufsteigend</translation>
    </message>
    <message>
        <source>&amp;Descending</source>
        <translation>A&amp;bsteigend</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>TSplash</name>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>Copyright © 2026 The Corvale developers</source>
        <translation>Copyright © 2026 Die Corvale-Entwickler</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>UserDialogs</name>
    <message>
        <source>&amp;Yes</source>
        <translation>&amp;Ja</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>&amp;Nein</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>designwidgets</name>
    <message>
        <source>%1 list</source>
        <translation>Liste %1</translation>
    </message>
</context>
<context>
    <name>report</name>
    <message>
        <source>Octal Code </source>
        <translation>Oktalcode </translation>
    </message>
    <message>
        <source>Specimen Details</source>
        <translation>Probendaten</translation>
    </message>
    <message>
        <source>Test Results</source>
        <translation>Testergebnisse</translation>
    </message>
    <message>
        <source>Identification Table</source>
        <translation>Identifizierungstabelle</translation>
    </message>
    <message>
        <source>Report number %1</source>
        <translation>Berichtsnummer %1</translation>
    </message>
</context>
</TS>
