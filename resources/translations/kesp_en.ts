<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>AlignmentTonePlayer</name>
    <message>
        <source>Kein Audioausgang gefunden: Der Ton steht nicht zur Verfügung.</source>
        <translation>No audio output found: the tone is not available.</translation>
    </message>
</context>
<context>
    <name>AlignmentView</name>
    <message>
        <source>Antenne ausrichten</source>
        <translation>Align antenna</translation>
    </message>
    <message>
        <source>dBm</source>
        <translation>dBm</translation>
    </message>
    <message>
        <source>Bestwert zurücksetzen</source>
        <translation>Reset best</translation>
    </message>
    <message>
        <source>Ton</source>
        <translation>Tone</translation>
    </message>
    <message>
        <source>Lautstärke</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Bestwert -</source>
        <translation>Best -</translation>
    </message>
    <message>
        <source>gerade eben</source>
        <translation>just now</translation>
    </message>
    <message>
        <source>vor %1 min</source>
        <translation>%1 min ago</translation>
    </message>
    <message>
        <source>vor %1 s</source>
        <translation>%1 s ago</translation>
    </message>
    <message>
        <source>Bestwert %1 dBm, %2</source>
        <translation>Best %1 dBm, %2</translation>
    </message>
</context>
<context>
    <name>CertificateChange</name>
    <message>
        <source>Das Gerät %1 zeigt ein anderes Zertifikat als beim ersten Mal (%2).

Bisher: %3
Jetzt: %4

Ein ausgetauschtes oder zurückgesetztes Gerät zeigt ein neues Zertifikat; ebenso ein fremdes Gerät, das sich als dieses ausgibt. Es wurde nichts an das Gerät gesendet.

Dem neuen Zertifikat vertrauen und fortfahren?</source>
        <translation>Router %1 shows a different certificate than the first time (%2).

Before: %3
Now: %4

A replaced or factory-reset router shows a new certificate; so does another device posing as this one. Nothing was sent to the router.

Trust the new certificate and continue?</translation>
    </message>
</context>
<context>
    <name>ConfigurationAPI</name>
    <message>
        <source>Firmware-Datei wählen</source>
        <translation>Choose firmware file</translation>
    </message>
    <message>
        <source>KESP Rovured Firmware-Dateien (*.qzw)</source>
        <translation>KESP Rovured firmware files (*.qzw)</translation>
    </message>
</context>
<context>
    <name>ConfigurationBindings</name>
    <message>
        <source>ein</source>
        <translation>on</translation>
    </message>
    <message>
        <source>aus</source>
        <translation>off</translation>
    </message>
</context>
<context>
    <name>ConfigurationFile</name>
    <message>
        <source>Die Datei konnte nicht gelesen werden.</source>
        <translation>The file could not be read.</translation>
    </message>
    <message>
        <source>Das ist keine gewöhnliche Datei, sondern zum Beispiel ein Ordner, eine Pipe oder ein Gerät.</source>
        <translation>This is not a regular file but, for example, a folder, a pipe or a device.</translation>
    </message>
    <message>
        <source>Die Datei ist zu groß für eine Konfigurationsdatei (mehr als %1 MiB).</source>
        <translation>The file is too large for a configuration file (more than %1 MiB).</translation>
    </message>
    <message>
        <source>Die Datei kann nicht geschrieben werden.</source>
        <translation>The file cannot be written.</translation>
    </message>
    <message>
        <source>Unter diesem Namen steht eine symbolische Verknüpfung. Sie bleibt, wie sie ist; wählen Sie die Datei selbst oder einen anderen Namen.</source>
        <translation>A symbolic link has this name. It is left as it is; choose the file itself or another name.</translation>
    </message>
    <message>
        <source>Die Datei ist keine Konfigurationsdatei des KESP Rovured Konfigurationstools.</source>
        <translation>The file is not a configuration file of the KESP Rovured configurator.</translation>
    </message>
    <message>
        <source>Die Datei wurde von einer neueren Version des Konfigurationstools gespeichert (Format %1).</source>
        <translation>The file was saved by a newer version of the configurator (format %1).</translation>
    </message>
    <message>
        <source>Die Datei ist beschädigt (%1).</source>
        <translation>The file is damaged (%1).</translation>
    </message>
    <message>
        <source>Die Datei enthält den Schlüssel %1 mehrfach; welcher Wert gemeint ist, ist nicht klar.</source>
        <translation>The file holds the key %1 more than once; it is not clear which value is meant.</translation>
    </message>
    <message>
        <source>Die Datei enthält den unbekannten Schlüssel %1.</source>
        <translation>The file holds the unknown key %1.</translation>
    </message>
    <message>
        <source>Die Datei enthält den Schlüssel %1, der nicht aus einer Datei übernommen wird.</source>
        <translation>The file holds the key %1, which is never taken from a file.</translation>
    </message>
    <message>
        <source>Der Wert von %1 ist ungültig.</source>
        <translation>The value of %1 is not valid.</translation>
    </message>
</context>
<context>
    <name>ConfigurationWidget</name>
    <message>
        <source>Mobile</source>
        <translation>Mobile</translation>
    </message>
    <message>
        <source>Port 1</source>
        <translation>Port 1</translation>
    </message>
    <message>
        <source>LAN</source>
        <translation>LAN</translation>
    </message>
    <message>
        <source>WiFi</source>
        <translation>WiFi</translation>
    </message>
    <message>
        <source>ZEPA</source>
        <translation>ZEPA</translation>
    </message>
    <message>
        <source>Sicherheit</source>
        <translation>Security</translation>
    </message>
    <message>
        <source>Erweitert</source>
        <translation>Advanced</translation>
    </message>
    <message>
        <source>Anwenden</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Änderungen verwerfen</source>
        <translation>Discard changes</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Das KESP Rovured M sendet in diesem Modus so wenig
Daten wie nur möglich über die mobile Verbindung.
Durch das Aktivieren dieser Option können nicht alle
Statuszustände des Gateways zuverlässig ermittelt werden.</source>
        <translation>In this mode the KESP Rovured M sends as little data
as possible over the mobile connection.
With this option on, not every status of the
gateway can be determined reliably.</translation>
    </message>
    <message>
        <source>Um dieses Feature aktivieren zu können, muss die Firmware Ihres
KESP Rovured M auf Version %1 oder neuer aktualisiert werden!</source>
        <translation>To turn this feature on, update the firmware of your
KESP Rovured M to version %1 or newer.</translation>
    </message>
    <message>
        <source>DNS Server (zweiter)</source>
        <translation>DNS server (second)</translation>
    </message>
    <message>
        <source>„%1“ auf der Seite „%2“</source>
        <translation>&quot;%1&quot; on the &quot;%2&quot; page</translation>
    </message>
    <message>
        <source>Anwenden ist nicht möglich.
%1</source>
        <translation>Cannot apply.
%1</translation>
    </message>
    <message>
        <source>Anwenden ist nicht möglich: „%1“ auf der Seite „%2“ ist ungültig.
%3</source>
        <translation>Cannot apply: &quot;%1&quot; on the &quot;%2&quot; page is not valid.
%3</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>Signalstärke:</source>
        <translation>Signal strength:</translation>
    </message>
    <message>
        <source>Verlauf:</source>
        <translation>History:</translation>
    </message>
    <message>
        <source>Antenne ausrichten</source>
        <translation>Align antenna</translation>
    </message>
    <message>
        <source>Im Bereitschaftsmodus stellt das KESP Rovured M keine
Verbindung über das Mobilnetz mit dem Internet her.
Mittels SMS-Kommandos kann die Verbindung inklusive
Secure Remote Access (ZEPA) aktiviert werden.</source>
        <translation>In standby the KESP Rovured M does not connect
to the internet over the mobile network.
SMS commands can bring the connection up,
Secure Remote Access (ZEPA) included.</translation>
    </message>
    <message>
        <source>Bereitschaftsmodus:</source>
        <translation>Standby:</translation>
    </message>
    <message>
        <source>Datenverkehr minimieren :</source>
        <translation>Minimise data traffic:</translation>
    </message>
    <message>
        <source>SIM mit PIN geschützt:</source>
        <translation>SIM protected by PIN:</translation>
    </message>
    <message>
        <source>PIN Code:</source>
        <translation>PIN:</translation>
    </message>
    <message>
        <source>APN Auto-Konfiguration:</source>
        <translation>APN auto-configuration:</translation>
    </message>
    <message>
        <source>APN Name:</source>
        <translation>APN:</translation>
    </message>
    <message>
        <source>APN Benutzername:</source>
        <translation>APN user name:</translation>
    </message>
    <message>
        <source>APN Passwort:</source>
        <translation>APN password:</translation>
    </message>
    <message>
        <source>Als WAN Interface benutzen:</source>
        <translation>Use as WAN interface:</translation>
    </message>
    <message>
        <source>IP Konfiguration per DHCP beziehen:</source>
        <translation>Get IP configuration by DHCP:</translation>
    </message>
    <message>
        <source>IP Adresse:</source>
        <translation>IP address:</translation>
    </message>
    <message>
        <source>Netzwerkmaske:</source>
        <translation>Netmask:</translation>
    </message>
    <message>
        <source>Gateway:</source>
        <translation>Gateway:</translation>
    </message>
    <message>
        <source>DNS Server:</source>
        <translation>DNS servers:</translation>
    </message>
    <message>
        <source>Port 2 Status:</source>
        <translation>Port 2 status:</translation>
    </message>
    <message>
        <source>DHCP Server aktiviert:</source>
        <translation>DHCP server on:</translation>
    </message>
    <message>
        <source>Erste DHCP Klient-Adresse:</source>
        <translation>First DHCP client address:</translation>
    </message>
    <message>
        <source>Anzahl Klient-Adressen:</source>
        <translation>Number of client addresses:</translation>
    </message>
    <message>
        <source>WiFi aktiviert:</source>
        <translation>WiFi on:</translation>
    </message>
    <message>
        <source>SSID:</source>
        <translation>SSID:</translation>
    </message>
    <message>
        <source>Passwort:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>Automatisch</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>Kanal:</source>
        <translation>Channel:</translation>
    </message>
    <message>
        <source>Aktiviert:</source>
        <translation>On:</translation>
    </message>
    <message>
        <source>Internetzugang für LAN Geräte:</source>
        <translation>Internet access for LAN devices:</translation>
    </message>
    <message>
        <source>SMS Kommandos:</source>
        <translation>SMS commands:</translation>
    </message>
    <message>
        <source>Model:</source>
        <translation>Model:</translation>
    </message>
    <message>
        <source>Seriennummer:</source>
        <translation>Serial number:</translation>
    </message>
    <message>
        <source>Installierte Firmware:</source>
        <translation>Installed firmware:</translation>
    </message>
    <message>
        <source>Datei wählen...</source>
        <translation>Choose file...</translation>
    </message>
    <message>
        <source>Firmware aktuallisieren:</source>
        <translation>Update firmware:</translation>
    </message>
    <message>
        <source>Konfiguration speichern...</source>
        <translation>Save configuration...</translation>
    </message>
    <message>
        <source>Konfigurationsdatei:</source>
        <translation>Configuration file:</translation>
    </message>
    <message>
        <source>Konfiguration laden...</source>
        <translation>Load configuration...</translation>
    </message>
    <message>
        <source>Serienkonfiguration...</source>
        <translation>Roll-out...</translation>
    </message>
    <message>
        <source>Etiketten...</source>
        <translation>Labels...</translation>
    </message>
    <message>
        <source>Übergabe:</source>
        <translation>Hand-over:</translation>
    </message>
    <message>
        <source>Verlauf...</source>
        <translation>History...</translation>
    </message>
    <message>
        <source>Einstellungen...</source>
        <translation>Settings...</translation>
    </message>
    <message>
        <source>Aufzeichnung:</source>
        <translation>Record:</translation>
    </message>
    <message>
        <source>PIN zurückgesetzt</source>
        <translation>PIN cleared</translation>
    </message>
    <message>
        <source>Die PIN wurde automatisch zurückgesetzt da sie inkorrekt zu sein scheint.</source>
        <translation>The PIN was cleared because the SIM reports it as wrong.</translation>
    </message>
    <message>
        <source>Sprache:</source>
        <translation>Language:</translation>
    </message>
</context>
<context>
    <name>FieldNotes</name>
    <message>
        <source>Geändert, noch nicht angewendet. Der Wert auf dem Gerät wird nicht gezeigt.</source>
        <translation>Changed, not applied yet. The value on the router is not shown.</translation>
    </message>
    <message>
        <source>Geändert, noch nicht angewendet. Auf dem Gerät: %1</source>
        <translation>Changed, not applied yet. On the router: %1</translation>
    </message>
    <message>
        <source>(leer)</source>
        <translation>(empty)</translation>
    </message>
    <message>
        <source>geändert</source>
        <translation>changed</translation>
    </message>
</context>
<context>
    <name>FirmwareImage</name>
    <message>
        <source>Die Datei ist keine Firmware-Datei für das KESP Rovured M.</source>
        <translation>The file is not a firmware file for the KESP Rovured M.</translation>
    </message>
    <message>
        <source>Die Firmware-Datei ist beschädigt: Die Prüfsumme ihres Kopfes stimmt nicht.</source>
        <translation>The firmware file is damaged: its header checksum does not match.</translation>
    </message>
    <message>
        <source>Die Firmware-Datei hat die falsche Länge: Sie ist unvollständig oder zu lang.</source>
        <translation>The firmware file has the wrong length: it is incomplete or too long.</translation>
    </message>
    <message>
        <source>Die Firmware-Datei ist beschädigt: Die Prüfsumme ihrer Daten stimmt nicht.</source>
        <translation>The firmware file is damaged: its data checksum does not match.</translation>
    </message>
</context>
<context>
    <name>FirmwareImageFile</name>
    <message>
        <source>Die gewählte Datei ist keine gewöhnliche Datei. Wählen Sie die Firmware-Datei selbst.</source>
        <translation>The chosen file is not a regular file. Choose the firmware file itself.</translation>
    </message>
    <message>
        <source>Die gewählte Datei ist zu groß für eine Firmware-Datei.</source>
        <translation>The chosen file is too large for a firmware file.</translation>
    </message>
    <message>
        <source>Die gewählte Datei kann nicht gelesen werden.</source>
        <translation>The chosen file cannot be read.</translation>
    </message>
</context>
<context>
    <name>FirmwareUploadDialog</name>
    <message>
        <source>%1 %</source>
        <translation>%1 %</translation>
    </message>
</context>
<context>
    <name>HistoryDialog</name>
    <message>
        <source>gelesen</source>
        <translation>read</translation>
    </message>
    <message>
        <source>geschrieben</source>
        <translation>written</translation>
    </message>
    <message>
        <source>wiederhergestellt</source>
        <translation>restored</translation>
    </message>
    <message>
        <source>Firmware übertragen</source>
        <translation>firmware uploaded</translation>
    </message>
    <message>
        <source>Serienkonfiguration</source>
        <translation>roll-out</translation>
    </message>
    <message>
        <source>Verlauf von %1</source>
        <translation>History of %1</translation>
    </message>
    <message>
        <source>Zeit</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Aktion</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>Ergebnis</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>Geschriebene Werte</source>
        <translation>Values written</translation>
    </message>
    <message>
        <source>Was das Konfigurationstool mit diesem Gerät getan hat, das Neueste zuerst:</source>
        <translation>What the configurator did to this router, newest first:</translation>
    </message>
    <message>
        <source>Einstellung</source>
        <translation>Setting</translation>
    </message>
    <message>
        <source>Jetzt</source>
        <translation>Now</translation>
    </message>
    <message>
        <source>Damals</source>
        <translation>Then</translation>
    </message>
    <message>
        <source>Wie sich die Konfiguration des gewählten Ereignisses von der jetzigen unterscheidet (Passwörter werden nicht aufgezeichnet):</source>
        <translation>How the configuration of the chosen event differs from the current one (passwords are never recorded):</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Wiederherstellen</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Übernimmt die Werte des gewählten Ereignisses in das Formular; „Anwenden“ schreibt sie.</source>
        <translation>Puts the values of the chosen event into the form; &quot;Apply&quot; writes them.</translation>
    </message>
</context>
<context>
    <name>LabelRefusal</name>
    <message>
        <source>Für %1 ist %2 weder im Profil noch in der Gerätetabelle; das Etikett braucht den Wert.</source>
        <translation>For %1, %2 is neither in the profile nor in the units table; the label needs the value.</translation>
    </message>
    <message>
        <source>%1 steht nicht in der Gerätetabelle.</source>
        <translation>%1 is not in the units table.</translation>
    </message>
    <message>
        <source>%1 ist laut Bericht nicht konfiguriert.</source>
        <translation>The report does not show %1 as configured.</translation>
    </message>
    <message>
        <source>Es gibt kein Gerät, für das ein Etikett zu drucken wäre.</source>
        <translation>There is no router to print a label for.</translation>
    </message>
    <message>
        <source>Die Seriennummer %1 enthält Zeichen, die ein Strichcode nicht darstellen kann.</source>
        <translation>The serial number %1 holds characters a barcode cannot show.</translation>
    </message>
    <message>
        <source>Die Seriennummer %1 ist für den Strichcode auf diesem Etikett zu lang.</source>
        <translation>The serial number %1 is too long for the barcode on this label.</translation>
    </message>
    <message>
        <source>WLAN-Name und Schlüssel von %1 sind für den QR-Code auf diesem Etikett zu lang.</source>
        <translation>The WiFi name and key of %1 are too long for the QR code on this label.</translation>
    </message>
    <message>
        <source>WLAN-Name und Schlüssel von %1 passen nicht auf dieses Etikett.</source>
        <translation>The WiFi name and key of %1 do not fit on this label.</translation>
    </message>
    <message>
        <source>Die Datei %1 gibt es schon.</source>
        <translation>The file %1 exists already.</translation>
    </message>
    <message>
        <source>Unter dem Namen %1 steht eine symbolische Verknüpfung.</source>
        <translation>A symbolic link has the name %1.</translation>
    </message>
    <message>
        <source>Die Datei %1 konnte nicht geschrieben werden: %2</source>
        <translation>The file %1 could not be written: %2</translation>
    </message>
</context>
<context>
    <name>LabelsDialog</name>
    <message>
        <source>Etiketten</source>
        <translation>Labels</translation>
    </message>
    <message>
        <source>Je Gerät ein Etikett mit Seriennummer, WLAN-Name, WLAN-Passwort, dem QR-Code zum Verbinden und der LAN-Adresse. Die Datei enthält die WLAN-Passwörter und ist nur für Ihr Benutzerkonto lesbar.</source>
        <translation>One label per router with serial number, WiFi name, WiFi password, the QR code to join and the LAN address. The file holds the WiFi passwords and only your user account can read it.</translation>
    </message>
    <message>
        <source>Format:</source>
        <translation>Layout:</translation>
    </message>
    <message>
        <source>nach rechts</source>
        <translation>right</translation>
    </message>
    <message>
        <source>nach unten</source>
        <translation>down</translation>
    </message>
    <message>
        <source>Für einen Drucker, der neben die Etiketten druckt: verschiebt die ganze Seite um so viele Millimeter (negativ: nach links, nach oben).</source>
        <translation>For a printer that misses the labels: moves the whole page by this many millimetres (negative: left, up).</translation>
    </message>
    <message>
        <source>Versatz:</source>
        <translation>Offset:</translation>
    </message>
    <message>
        <source>Speichern...</source>
        <translation>Save...</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>LinkProblem</name>
    <message>
        <source>Das Gerät antwortet nicht</source>
        <translation>Router not answering</translation>
    </message>
    <message>
        <source>Konfiguration nicht lesbar</source>
        <translation>Configuration not readable</translation>
    </message>
    <message>
        <source>Vom Gerät abgelehnt</source>
        <translation>Refused by the router</translation>
    </message>
    <message>
        <source>Verbindung unterbrochen</source>
        <translation>Connection lost</translation>
    </message>
    <message>
        <source>Verbindung fehlgeschlagen</source>
        <translation>Connection failed</translation>
    </message>
    <message>
        <source>Das Gerät antwortet nicht: Es hat das Ergebnis der Firmware-Übertragung nicht gemeldet. Ob es die neue Firmware installiert, ist nicht sicher.

Trennen Sie das Gerät nicht vom Strom. Warten Sie einige Minuten und drücken Sie dann erneut seine Konfigurationstaste: Das Konfigurationstool zeigt die installierte Version.</source>
        <translation>The router is not answering: it did not report the result of the firmware upload. Whether it installs the new firmware is not certain.

Do not cut its power. Wait a few minutes, then press its configuration button again: the configurator shows the installed version.</translation>
    </message>
    <message>
        <source>Das Gerät antwortet nicht: Es hat seine Konfiguration nicht rechtzeitig gesendet.</source>
        <translation>The router is not answering: it did not send its configuration in time.</translation>
    </message>
    <message>
        <source>Das Gerät antwortet nicht: Es hat seinen Status nicht rechtzeitig gemeldet.</source>
        <translation>The router is not answering: it did not report its status in time.</translation>
    </message>
    <message>
        <source>Das Gerät antwortet nicht: Es hat das Speichern der Änderungen nicht rechtzeitig bestätigt.</source>
        <translation>The router is not answering: it did not confirm saving the changes in time.</translation>
    </message>
    <message>
        <source>Das Gerät antwortet nicht.</source>
        <translation>The router is not answering.</translation>
    </message>
    <message>
        <source>Die Konfiguration wurde beendet.</source>
        <translation>The configuration session has ended.</translation>
    </message>
    <message>
        <source>Prüfen Sie das Kabel zwischen PC und Port 2 des Geräts, warten Sie, bis das Gerät bereit ist, und drücken Sie dann erneut seine Konfigurationstaste.</source>
        <translation>Check the cable between the PC and the router&apos;s port 2, wait until the router is ready, then press its configuration button again.</translation>
    </message>
    <message>
        <source>Prüfen Sie danach, ob die Änderungen übernommen wurden.</source>
        <translation>Then check whether the changes were taken.</translation>
    </message>
    <message>
        <source>Das Gerät hat das Lesen seiner Konfiguration abgelehnt (Status %1). Die Konfiguration wurde beendet.

Starten Sie das Gerät neu und drücken Sie danach erneut seine Konfigurationstaste. Tritt der Fehler wieder auf, wenden Sie sich an den Support und nennen Sie den Status.</source>
        <translation>The router refused to have its configuration read (status %1). The configuration session has ended.

Restart the router, then press its configuration button again. If the error comes back, contact support and give them the status.</translation>
    </message>
    <message>
        <source>Das Gerät hat das Melden seines Status abgelehnt (Status %1).</source>
        <translation>The router refused to report its status (status %1).</translation>
    </message>
    <message>
        <source>Das Gerät hat das Speichern der Änderungen abgelehnt (Status %1).</source>
        <translation>The router refused to save the changes (status %1).</translation>
    </message>
    <message>
        <source>Das Gerät hat das erneute Lesen seiner Konfiguration abgelehnt (Status %1).</source>
        <translation>The router refused to have its configuration read again (status %1).</translation>
    </message>
    <message>
        <source>Das Gerät hat die Firmware abgelehnt.</source>
        <translation>The router refused the firmware.</translation>
    </message>
    <message>
        <source>Das Gerät hat eine Anfrage abgelehnt (Status %1).</source>
        <translation>The router refused a request (status %1).</translation>
    </message>
    <message>
        <source>Die Verbindung endete, bevor das Gerät fertig war.</source>
        <translation>The connection ended before the router was done.</translation>
    </message>
    <message>
        <source>Das Gerät verwendet eine veraltete TLS-Verschlüsselung, die das Konfigurationstool aus Sicherheitsgründen nicht mehr annimmt.

Die Firmware des Geräts muss aktualisiert werden; wenden Sie sich dazu an den Support.</source>
        <translation>The router uses outdated TLS encryption, which the configurator no longer accepts for security reasons.

The router&apos;s firmware needs an update; contact support for it.</translation>
    </message>
    <message>
        <source>Das Gerät hat die Verbindung abgelehnt.

Drücken Sie erneut die Konfigurationstaste des Geräts. Hilft das nicht, starten Sie das Gerät neu.</source>
        <translation>The router refused the connection.

Press the router&apos;s configuration button again. If that does not help, restart the router.</translation>
    </message>
    <message>
        <source>Das Gerät ist nicht erreichbar.

Prüfen Sie das Kabel zwischen PC und Port 2 des Geräts und ob eine Firewall auf dem PC die Verbindung sperrt.</source>
        <translation>The router cannot be reached.

Check the cable between the PC and the router&apos;s port 2, and whether a firewall on the PC blocks the connection.</translation>
    </message>
    <message>
        <source>Das Zertifikat des Geräts wurde abgelehnt.

Wenden Sie sich an den Support.</source>
        <translation>The router&apos;s certificate was rejected.

Contact support.</translation>
    </message>
    <message>
        <source>Die Verbindung wurde unerwartet beendet.

Drücken Sie erneut die Konfigurationstaste des Geräts. Hilft das nicht, starten Sie das Gerät neu.</source>
        <translation>The connection ended unexpectedly.

Press the router&apos;s configuration button again. If that does not help, restart the router.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>KESP Rovured Konfigurationstool v%1</source>
        <translation>KESP Rovured Configurator v%1</translation>
    </message>
    <message>
        <source>Konfiguration beendet.</source>
        <translation>Configuration session ended.</translation>
    </message>
    <message>
        <source>Konfigurationstool aktualisieren</source>
        <translation>Update the configurator</translation>
    </message>
    <message>
        <source>Sie benötigen eine aktualisierte Version des Konfigurationstools um das KESP Rovured M in version %1 zu konfigurieren.</source>
        <translation>To configure a KESP Rovured M with firmware %1 you need a newer version of the configurator.</translation>
    </message>
    <message>
        <source>Inoffizielle Version</source>
        <translation>Unofficial firmware</translation>
    </message>
    <message>
        <source>Das KESP Rovured M läuft mit einer nicht offiziell unterstützen Version, dies kann zu unvorhergesehenen Problemen führen. Möchten Sie trotzdem forfahren?</source>
        <translation>The KESP Rovured M runs firmware that is not an officially supported release; this may cause unexpected problems. Continue anyway?</translation>
    </message>
    <message>
        <source>Änderungen übernommen: 1 Wert.</source>
        <translation>Changes applied: 1 value.</translation>
    </message>
    <message>
        <source>Änderungen übernommen: %1 Werte.</source>
        <translation>Changes applied: %1 values.</translation>
    </message>
    <message>
        <source>auf der Seite %1</source>
        <translation>on the %1 page</translation>
    </message>
    <message>
        <source>auf den Seiten %1 und %2</source>
        <translation>on the %1 and %2 pages</translation>
    </message>
    <message>
        <source>1 geänderter Wert %1 ist noch nicht angewendet.</source>
        <translation>1 changed value %1 is not applied yet.</translation>
    </message>
    <message>
        <source>%1 geänderte Werte %2 sind noch nicht angewendet.</source>
        <translation>%1 changed values %2 are not applied yet.</translation>
    </message>
    <message>
        <source>Änderungen verwerfen?</source>
        <translation>Discard changes?</translation>
    </message>
    <message>
        <source>Wenn die Konfiguration jetzt endet, gehen sie verloren.

Änderungen verwerfen?</source>
        <translation>If the configuration session ends now, they are lost.

Discard changes?</translation>
    </message>
    <message>
        <source>KESP Rovured Konfiguration (*.json)</source>
        <translation>KESP Rovured configuration (*.json)</translation>
    </message>
    <message>
        <source>Konfiguration speichern</source>
        <translation>Save configuration</translation>
    </message>
    <message>
        <source>Passwörter speichern</source>
        <translation>Save passwords</translation>
    </message>
    <message>
        <source>Sollen die PIN, das APN Passwort und das WiFi Passwort mit in der Datei gespeichert werden?
Die Datei ist dann nur für Ihr Benutzerkonto lesbar.</source>
        <translation>Save the PIN, the APN password and the WiFi password in the file as well?
Only your user account can then read the file.</translation>
    </message>
    <message>
        <source>Konfiguration laden</source>
        <translation>Load configuration</translation>
    </message>
    <message>
        <source>Konfiguration in %1 gespeichert.</source>
        <translation>Configuration saved in %1.</translation>
    </message>
    <message>
        <source>Die Konfiguration konnte nicht gespeichert werden.

%1</source>
        <translation>The configuration could not be saved.

%1</translation>
    </message>
    <message>
        <source>Die Datei kann nicht geladen werden:
%1

Es wurde nichts geändert.</source>
        <translation>The file cannot be loaded:
%1

Nothing was changed.</translation>
    </message>
    <message>
        <source>Anderes Modell</source>
        <translation>Other model</translation>
    </message>
    <message>
        <source>Die Konfiguration wurde von einem %1 gespeichert, verbunden ist ein %2. Möchten Sie sie trotzdem laden?</source>
        <translation>The configuration was saved from a %1; the router connected is a %2. Load it anyway?</translation>
    </message>
    <message>
        <source>Die Datei passt nicht zu diesem Gerät: der Wert von %1 wird nicht angenommen. %2

Es wurde nichts geändert.</source>
        <translation>The file does not suit this router: the value of %1 is not accepted. %2

Nothing was changed.</translation>
    </message>
    <message>
        <source>%1 geladen: Das Gerät hat diese Werte schon.</source>
        <translation>%1 loaded: the router has these values already.</translation>
    </message>
    <message>
        <source>1 Wert aus %1 geladen; noch nicht angewendet.</source>
        <translation>1 value loaded from %1; not applied yet.</translation>
    </message>
    <message>
        <source>%1 Werte aus %2 geladen; noch nicht angewendet.</source>
        <translation>%1 values loaded from %2; not applied yet.</translation>
    </message>
    <message>
        <source>Etiketten</source>
        <translation>Labels</translation>
    </message>
    <message>
        <source>Die Etiketten können nicht geschrieben werden:
%1</source>
        <translation>The labels cannot be written:
%1</translation>
    </message>
    <message>
        <source>Profil: %1</source>
        <translation>Profile: %1</translation>
    </message>
    <message>
        <source>Gerätetabelle: %1</source>
        <translation>Units table: %1</translation>
    </message>
    <message>
        <source>Bericht: %1</source>
        <translation>Report: %1</translation>
    </message>
    <message>
        <source>A4-Bogen: 3 × 8 Etiketten, 70 × 37 mm</source>
        <translation>A4 sheet: 3 × 8 labels, 70 × 37 mm</translation>
    </message>
    <message>
        <source>Etikettenrolle: 62 mm breit, Etiketten 29 mm lang</source>
        <translation>Label roll: 62 mm wide, labels 29 mm long</translation>
    </message>
    <message>
        <source>Etiketten speichern</source>
        <translation>Save labels</translation>
    </message>
    <message>
        <source>PDF-Dokument (*.pdf)</source>
        <translation>PDF document (*.pdf)</translation>
    </message>
    <message>
        <source>1 Etikett in %1 gespeichert.</source>
        <translation>1 label saved in %1.</translation>
    </message>
    <message>
        <source>%1 Etiketten in %2 gespeichert.</source>
        <translation>%1 labels saved in %2.</translation>
    </message>
    <message>
        <source>Die Verbindung zum KESP Rovured M ist fehlgeschlagen: %1

Solange sich das Gerät meldet, versucht das Konfigurationstool es alle %2 Sekunden erneut.</source>
        <translation>The connection to the KESP Rovured M failed: %1

As long as the router keeps announcing itself, the configurator tries again every %2 seconds.</translation>
    </message>
    <message>
        <source>Die Firmware konnte nicht aktualisiert werden.</source>
        <translation>The firmware could not be updated.</translation>
    </message>
    <message>
        <source>Es wurde nichts an das Gerät gesendet.</source>
        <translation>Nothing was sent to the router.</translation>
    </message>
    <message>
        <source>Firmware aktualisieren</source>
        <translation>Update firmware</translation>
    </message>
    <message>
        <source>Nicht übernommen</source>
        <translation>Not taken</translation>
    </message>
    <message>
        <source>Das Gerät hat diese Werte nicht übernommen: %1.

Das Konfigurationstool zeigt, was das Gerät jetzt gespeichert hat.</source>
        <translation>The router did not take these values: %1.

The configurator shows what the router has stored now.</translation>
    </message>
    <message>
        <source>Aufzeichnung</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>Die Aufzeichnung antwortet nicht; was geschieht, wartet auf diesem PC.</source>
        <translation>The record is not answering; what happens waits on this PC.</translation>
    </message>
    <message>
        <source>Die Aufzeichnung antwortet wieder.</source>
        <translation>The record is answering again.</translation>
    </message>
    <message>
        <source>Aufzeichnung in %1.</source>
        <translation>Recording in %1.</translation>
    </message>
    <message>
        <source>Es wird nichts aufgezeichnet.</source>
        <translation>Nothing is recorded.</translation>
    </message>
    <message>
        <source>Verlauf</source>
        <translation>History</translation>
    </message>
    <message>
        <source>Die Werte von Ereignis %1 stehen im Formular; noch nicht angewendet.</source>
        <translation>The values of event %1 are in the form; not applied yet.</translation>
    </message>
    <message>
        <source>Anderes Zertifikat</source>
        <translation>Different certificate</translation>
    </message>
    <message>
        <source>Vertrauen</source>
        <translation>Trust</translation>
    </message>
    <message>
        <source>Serienkonfiguration</source>
        <translation>Roll-out</translation>
    </message>
    <message>
        <source>Die Serienkonfiguration kann nicht beginnen:
%1

Es wurde nichts geändert.</source>
        <translation>The roll-out cannot start:
%1

Nothing was changed.</translation>
    </message>
    <message>
        <source>Aufzeichnung: %1</source>
        <translation>Record: %1</translation>
    </message>
    <message>
        <source>%1 ist laut Bericht schon konfiguriert und wird übersprungen.</source>
        <translation>The report shows %1 as configured already; it is skipped.</translation>
    </message>
    <message>
        <source>Es wird kein neues Gerät übernommen, bis die Aufzeichnung wieder antwortet.</source>
        <translation>No new router is taken until the record answers again.</translation>
    </message>
    <message>
        <source>Die Aufzeichnung antwortet wieder. Gerät anschließen und die Konfigurationstaste drücken.</source>
        <translation>The record is answering again. Connect a router and press its configuration button.</translation>
    </message>
    <message>
        <source>Noch kein Gerät.</source>
        <translation>No router yet.</translation>
    </message>
    <message>
        <source>Der Bericht kann nicht geschrieben werden:
%1

Die Serienkonfiguration wurde beendet.</source>
        <translation>The report cannot be written:
%1

The roll-out has ended.</translation>
    </message>
    <message>
        <source>Gerät anschließen und die Konfigurationstaste drücken.</source>
        <translation>Connect a router and press its configuration button.</translation>
    </message>
    <message>
        <source>Team (%1 Arbeitsplätze): %2</source>
        <translation>Team (%1 benches): %2</translation>
    </message>
    <message>
        <source>%1 gilt ab dem nächsten Start des Konfigurationstools.</source>
        <translation>%1 takes effect the next time the configurator starts.</translation>
    </message>
    <message>
        <source>„%1“</source>
        <comment>a page&apos;s name in a sentence</comment>
        <translation>&quot;%1&quot;</translation>
    </message>
</context>
<context>
    <name>RecordClaim</name>
    <message>
        <source>%1 wird seit %3 an %2 konfiguriert und hier übergangen.</source>
        <translation>%1 has been in configuration at %2 since %3; passed over here.</translation>
    </message>
    <message>
        <source>%1 wurde schon um %3 an %2 konfiguriert und hier übergangen.</source>
        <translation>%1 was configured at %2 at %3 already; passed over here.</translation>
    </message>
</context>
<context>
    <name>RecordProblem</name>
    <message>
        <source>Unter %1 ist noch nichts aufgezeichnet.</source>
        <translation>Nothing has been recorded in %1 yet.</translation>
    </message>
    <message>
        <source>%1 ist die Datenbank eines anderen Programms und bleibt unverändert.</source>
        <translation>%1 is the database of another program and is left unchanged.</translation>
    </message>
    <message>
        <source>Die Aufzeichnung „%1“ lässt sich nicht öffnen: %2.</source>
        <translation>The record &quot;%1&quot; cannot be opened: %2.</translation>
    </message>
    <message>
        <source>Die Aufzeichnungsdatei %1 ist eine symbolische Verknüpfung; bitte die Datei selbst angeben.</source>
        <translation>The record file %1 is a symbolic link; give the file itself.</translation>
    </message>
    <message>
        <source>%1 ist keine Aufzeichnungsdatei, sondern ein Ordner oder eine Gerätedatei.</source>
        <translation>%1 is not a record file but a folder or a device file.</translation>
    </message>
    <message>
        <source>Die Aufzeichnungsdatei %1 kann nicht angelegt werden (%2).</source>
        <translation>The record file %1 cannot be created (%2).</translation>
    </message>
    <message>
        <source>Die Aufzeichnungsdatei %1 ist schreibgeschützt.</source>
        <translation>The record file %1 is read-only.</translation>
    </message>
    <message>
        <source>Die Aufzeichnungsdatei %1 ist von einem anderen Programm gesperrt (%2 s gewartet).</source>
        <translation>The record file %1 is locked by another program (waited %2 s).</translation>
    </message>
    <message>
        <source>Die Aufzeichnungsdatei %1 ist beschädigt oder keine Datenbank (%2).</source>
        <translation>The record file %1 is damaged or not a database (%2).</translation>
    </message>
    <message>
        <source>Die Aufzeichnung %1 stammt von einer neueren Version dieses Programms (Version %2, diese kennt %3) und bleibt unverändert.</source>
        <translation>The record %1 comes from a newer version of this program (version %2, this one knows %3) and is left unchanged.</translation>
    </message>
    <message>
        <source>Für die Aufzeichnung %1 fehlt der Qt-SQL-Treiber %2 (Debian-Paket %3).</source>
        <translation>The record %1 needs the Qt SQL driver %2, which is missing (Debian package %3).</translation>
    </message>
    <message>
        <source>Der Datenbankserver für die Aufzeichnung %1 hat die Verbindung nicht angenommen (%2).</source>
        <translation>The database server of the record %1 did not accept the connection (%2).</translation>
    </message>
    <message>
        <source>Der Datenbankserver für die Aufzeichnung %1 antwortet nicht (%2).</source>
        <translation>The database server of the record %1 is not answering (%2).</translation>
    </message>
    <message>
        <source>Die Datenbank der Aufzeichnung %1 hat das Aufzeichnen verweigert (%2).</source>
        <translation>The database of the record %1 refused the recording (%2).</translation>
    </message>
    <message>
        <source>Das Programm arbeitet ohne Aufzeichnung weiter.</source>
        <translation>The program goes on without a record.</translation>
    </message>
</context>
<context>
    <name>RecordSettingsDialog</name>
    <message>
        <source>Aufzeichnung</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>Das Konfigurationstool zeichnet auf, was es mit welchem Gerät getan hat, und merkt sich das Zertifikat jedes Geräts. PIN, APN-Passwort und WLAN-Passwort werden nie aufgezeichnet.</source>
        <translation>The configurator records what it did to which router and remembers each router&apos;s certificate. PIN, APN password and WiFi password are never recorded.</translation>
    </message>
    <message>
        <source>Auf diesem PC</source>
        <translation>On this PC</translation>
    </message>
    <message>
        <source>In dieser Datei:</source>
        <translation>In this file:</translation>
    </message>
    <message>
        <source>In der Datenbank des Teams:</source>
        <translation>In the team&apos;s database:</translation>
    </message>
    <message>
        <source>Das Passwort gehört nicht in die Adresse: Es steht in ~/.pgpass oder in PGPASSWORD.</source>
        <translation>The password does not belong in the address: it goes in ~/.pgpass or PGPASSWORD.</translation>
    </message>
    <message>
        <source>Nichts aufzeichnen</source>
        <translation>Record nothing</translation>
    </message>
    <message>
        <source>Aufzeichnung wählen</source>
        <translation>Choose record</translation>
    </message>
    <message>
        <source>Aufzeichnung (*.sqlite)</source>
        <translation>Record (*.sqlite)</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>RolloutDialog</name>
    <message>
        <source>Serienkonfiguration</source>
        <translation>Roll-out</translation>
    </message>
    <message>
        <source>Jedes Gerät, das sich meldet, erhält die Werte des Profils und, aus der Gerätetabelle, seine eigenen. Was mit welchem Gerät geschah, steht danach im Bericht.</source>
        <translation>Every router that announces itself gets the values of the profile and its own from the units table. The report then says what was done to which router.</translation>
    </message>
    <message>
        <source>KESP Rovured Konfiguration (*.json)</source>
        <translation>KESP Rovured configuration (*.json)</translation>
    </message>
    <message>
        <source>CSV-Tabelle (*.csv)</source>
        <translation>CSV table (*.csv)</translation>
    </message>
    <message>
        <source>Profil wählen</source>
        <translation>Choose profile</translation>
    </message>
    <message>
        <source>eine mit „Konfiguration speichern...“ gespeicherte Datei</source>
        <translation>a file saved with &quot;Save configuration...&quot;</translation>
    </message>
    <message>
        <source>Eine Konfigurationsdatei, die das Konfigurationstool gespeichert hat (Erweitert → Konfiguration speichern...): was jedes Gerät erhält.</source>
        <translation>A configuration file the configurator saved (Advanced → Save configuration...): what every router gets.</translation>
    </message>
    <message>
        <source>Gerätetabelle wählen</source>
        <translation>Choose units table</translation>
    </message>
    <message>
        <source>Seriennummer und eigene Werte je Gerät, optional</source>
        <translation>each router&apos;s serial number and own values, optional</translation>
    </message>
    <message>
        <source>Bericht wählen</source>
        <translation>Choose report</translation>
    </message>
    <message>
        <source>neue Datei, oder der Bericht einer früheren Serienkonfiguration</source>
        <translation>a new file, or the report of an earlier roll-out</translation>
    </message>
    <message>
        <source>Profil:</source>
        <translation>Profile:</translation>
    </message>
    <message>
        <source>Gerätetabelle:</source>
        <translation>Units table:</translation>
    </message>
    <message>
        <source>Bericht:</source>
        <translation>Report:</translation>
    </message>
    <message>
        <source>Automatisch anwenden</source>
        <translation>Apply automatically</translation>
    </message>
    <message>
        <source>Jedes Gerät wird ohne Klick auf &quot;Anwenden&quot; geschrieben.</source>
        <translation>Every router is written without a click on &quot;Apply&quot;.</translation>
    </message>
    <message>
        <source>Starten</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Wählen Sie zuerst das Profil und die Datei für den Bericht.</source>
        <translation>Choose the profile and the report file first.</translation>
    </message>
    <message>
        <source>Wählen Sie zuerst das Profil.</source>
        <translation>Choose the profile first.</translation>
    </message>
    <message>
        <source>Wählen Sie zuerst die Datei für den Bericht.</source>
        <translation>Choose the report file first.</translation>
    </message>
</context>
<context>
    <name>RolloutOutcome</name>
    <message>
        <source>Nächstes Gerät anschließen und die Konfigurationstaste drücken.</source>
        <translation>Connect the next router and press its configuration button.</translation>
    </message>
    <message>
        <source>%1 unverändert.</source>
        <translation>%1 unchanged.</translation>
    </message>
    <message>
        <source>%1 konfiguriert.</source>
        <translation>%1 configured.</translation>
    </message>
    <message>
        <source>%1 steht nicht in der Gerätetabelle und wird nicht konfiguriert.</source>
        <translation>%1 is not in the units table and is not configured.</translation>
    </message>
    <message>
        <source>%1 abgelehnt: Das Profil stammt von einem %2, dies ist ein %3.</source>
        <translation>%1 refused: the profile comes from a %2, this is a %3.</translation>
    </message>
    <message>
        <source>%1 abgelehnt: </source>
        <translation>%1 refused: </translation>
    </message>
    <message>
        <source>Die Firmware %1 ist neuer, als dieses Konfigurationstool kennt.</source>
        <translation>Firmware %1 is newer than this configurator knows.</translation>
    </message>
    <message>
        <source>Die Firmware %1 ist keine offizielle Version.</source>
        <translation>Firmware %1 is not an official release.</translation>
    </message>
    <message>
        <source>%1 fehlgeschlagen: Der Wert von %2 wird nicht angenommen. %3</source>
        <translation>%1 failed: the value of %2 is not accepted. %3</translation>
    </message>
    <message>
        <source>%1 fehlgeschlagen: Das Gerät hat %2 nicht übernommen.</source>
        <translation>%1 failed: the router did not take %2.</translation>
    </message>
    <message>
        <source>%1 fehlgeschlagen: %2</source>
        <translation>%1 failed: %2</translation>
    </message>
    <message>
        <source>%1 fehlgeschlagen: Die Serienkonfiguration wurde unterbrochen.</source>
        <translation>%1 failed: the roll-out was interrupted.</translation>
    </message>
    <message>
        <source>%1 abgelehnt: Das Gerät zeigt ein anderes Zertifikat als beim ersten Mal; es wurde nichts gesendet.</source>
        <translation>%1 refused: the router shows a different certificate than the first time; nothing was sent.</translation>
    </message>
</context>
<context>
    <name>RolloutPanel</name>
    <message>
        <source>Serienkonfiguration...</source>
        <translation>Roll-out...</translation>
    </message>
    <message>
        <source>Serienkonfiguration beenden</source>
        <translation>End roll-out</translation>
    </message>
    <message>
        <source>Etiketten...</source>
        <translation>Labels...</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Serienkonfiguration: %1</source>
        <translation>Roll-out: %1</translation>
    </message>
    <message>
        <source>Serienkonfiguration beendet: %1</source>
        <translation>Roll-out ended: %1</translation>
    </message>
    <message>
        <source>Die Etiketten für die konfigurierten Geräte schreibt „Etiketten...“ als PDF.</source>
        <translation>&quot;Labels...&quot; writes the labels of the routers configured as a PDF.</translation>
    </message>
</context>
<context>
    <name>RolloutReport</name>
    <message>
        <source>%1 ist eine symbolische Verknüpfung; wählen Sie die Datei selbst.</source>
        <translation>%1 is a symbolic link; choose the file itself.</translation>
    </message>
    <message>
        <source>%1 kann nicht gelesen werden.</source>
        <translation>%1 cannot be read.</translation>
    </message>
    <message>
        <source>%1 ist kein Bericht einer Serienkonfiguration; wählen Sie eine neue Datei oder den Bericht einer früheren.</source>
        <translation>%1 is not a roll-out report; choose a new file or the report of an earlier roll-out.</translation>
    </message>
    <message>
        <source>%1 kann nicht geschrieben werden.</source>
        <translation>%1 cannot be written.</translation>
    </message>
    <message>
        <source>konfiguriert</source>
        <translation>configured</translation>
    </message>
    <message>
        <source>unverändert</source>
        <translation>unchanged</translation>
    </message>
    <message>
        <source>abgelehnt</source>
        <translation>refused</translation>
    </message>
    <message>
        <source>fehlgeschlagen</source>
        <translation>failed</translation>
    </message>
    <message>
        <source>übersprungen</source>
        <translation>skipped</translation>
    </message>
</context>
<context>
    <name>RuleBreak</name>
    <message>
        <source>Zeilenumbrüche und Steuerzeichen sind nicht erlaubt.</source>
        <translation>No line breaks or other control characters.</translation>
    </message>
    <message>
        <source>Das Gerät kennt diese Einstellung nicht.</source>
        <translation>Not a configuration key of the router.</translation>
    </message>
    <message>
        <source>Diese Einstellung ändert das Konfigurationstool nicht.</source>
        <translation>Shown, but not changed by this program.</translation>
    </message>
    <message>
        <source>Diese Einstellung gibt es erst mit einer neueren Firmware als %1.</source>
        <translation>Needs firmware newer than %1.</translation>
    </message>
    <message>
        <source>Nötig ist ein Schalter: ein oder aus.</source>
        <translation>A switch: on or off.</translation>
    </message>
    <message>
        <source>Die PIN hat %1 bis %2 Ziffern.</source>
        <translation>A PIN has %1 to %2 digits.</translation>
    </message>
    <message>
        <source>Das Passwort hat mindestens %1 Zeichen.</source>
        <translation>The password has at least %1 characters.</translation>
    </message>
    <message>
        <source>Nötig ist eine vollständige IP-Adresse wie 192.168.1.1.</source>
        <translation>An IPv4 address such as 192.168.1.1 is required.</translation>
    </message>
    <message>
        <source>Nötig ist eine vollständige IP-Adresse wie 192.168.1.1 oder nichts.</source>
        <translation>An IPv4 address such as 192.168.1.1, or nothing.</translation>
    </message>
    <message>
        <source>Nötig ist DHCP oder eine statische Einstellung.</source>
        <translation>DHCP or static.</translation>
    </message>
    <message>
        <source>Nötig ist eine Zahl von 0 bis %1.</source>
        <translation>A number from 0 to %1.</translation>
    </message>
    <message>
        <source>Nötig ist „auto“ oder ein Kanal von 1 bis %1.</source>
        <translation>&quot;auto&quot; or a channel from 1 to %1.</translation>
    </message>
    <message>
        <source>Nötig ist ein Schalter: Internetzugang ein oder aus.</source>
        <translation>A switch: internet access on or off.</translation>
    </message>
    <message>
        <source>Die WAN-Adresse %1 ist die Netzadresse des WAN-Netzes %2.</source>
        <translation>%1 is the network address of the WAN %2.</translation>
    </message>
    <message>
        <source>Die LAN-Adresse %1 ist die Netzadresse des LAN %2.</source>
        <translation>%1 is the network address of the LAN %2.</translation>
    </message>
    <message>
        <source>Die WAN-Adresse %1 ist die Broadcast-Adresse des WAN-Netzes %2.</source>
        <translation>%1 is the broadcast address of the WAN %2.</translation>
    </message>
    <message>
        <source>Die LAN-Adresse %1 ist die Broadcast-Adresse des LAN %2.</source>
        <translation>%1 is the broadcast address of the LAN %2.</translation>
    </message>
    <message>
        <source>eine Loopback-Adresse</source>
        <translation>a loopback address</translation>
    </message>
    <message>
        <source>eine Multicast-Adresse</source>
        <translation>a multicast address</translation>
    </message>
    <message>
        <source>die allgemeine Broadcast-Adresse</source>
        <translation>the broadcast address of every network</translation>
    </message>
    <message>
        <source>keine Geräteadresse</source>
        <translation>no address at all</translation>
    </message>
    <message>
        <source>Die Adresse %1 ist %2 und kann keinem Gerät gehören.</source>
        <translation>%1 is %2, not one a device can have.</translation>
    </message>
    <message>
        <source>Die Netzwerkmaske %1 ist ungültig: Nötig sind zusammenhängende Einsen von /1 bis /30, etwa 255.255.255.0.</source>
        <translation>%1 is not a netmask of contiguous ones from /1 to /30, such as 255.255.255.0.</translation>
    </message>
    <message>
        <source>Das WAN-Netz %1 überschneidet sich mit dem LAN %2.</source>
        <translation>The WAN %1 overlaps the LAN %2.</translation>
    </message>
    <message>
        <source>Das Gateway %1 liegt nicht im WAN-Netz %2.</source>
        <translation>The gateway %1 is not a host of the WAN %2.</translation>
    </message>
    <message>
        <source>Das Gateway %1 ist die eigene WAN-Adresse des Geräts.</source>
        <translation>The gateway %1 is the router&apos;s own WAN address.</translation>
    </message>
    <message>
        <source>Der DHCP-Bereich %1 bis %2 reicht über das LAN %3 hinaus.</source>
        <translation>The DHCP pool %1 to %2 runs past the LAN %3.</translation>
    </message>
    <message>
        <source>Der DHCP-Bereich %1 bis %2 enthält die Broadcast-Adresse %3 des LAN.</source>
        <translation>The DHCP pool %1 to %2 holds the LAN&apos;s broadcast address %3.</translation>
    </message>
    <message>
        <source>Der DHCP-Bereich %1 bis %2 enthält die LAN-Adresse %3 des Geräts.</source>
        <translation>The DHCP pool %1 to %2 holds the router&apos;s LAN address %3.</translation>
    </message>
    <message>
        <source>Der DHCP-Bereich beginnt frühestens bei 1.</source>
        <translation>The DHCP pool starts at 1 or later.</translation>
    </message>
    <message>
        <source>Der DHCP-Bereich umfasst mindestens eine Adresse.</source>
        <translation>The DHCP pool holds at least 1 address.</translation>
    </message>
</context>
<context>
    <name>SignalChartWidget</name>
    <message>
        <source>%1 dBm</source>
        <translation>%1 dBm</translation>
    </message>
    <message>
        <source>Aktuell: %1</source>
        <translation>Now: %1</translation>
    </message>
    <message>
        <source>Bestwert: %1</source>
        <translation>Best: %1</translation>
    </message>
    <message>
        <source>-5 min</source>
        <translation>-5 min</translation>
    </message>
    <message>
        <source>jetzt</source>
        <translation>now</translation>
    </message>
    <message>
        <source>Keine Messwerte</source>
        <translation>No readings</translation>
    </message>
</context>
<context>
    <name>SignalQuality</name>
    <message>
        <source>kein Signal</source>
        <translation>no signal</translation>
    </message>
    <message>
        <source>schwach</source>
        <translation>weak</translation>
    </message>
    <message>
        <source>mäßig</source>
        <translation>fair</translation>
    </message>
    <message>
        <source>gut</source>
        <translation>good</translation>
    </message>
    <message>
        <source>sehr gut</source>
        <translation>very good</translation>
    </message>
</context>
<context>
    <name>StatusTexts</name>
    <message>
        <source>Modem initialisieren.</source>
        <translation>Modem initialising.</translation>
    </message>
    <message>
        <source>Verbunden</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>Verbindet...</source>
        <translation>Connecting...</translation>
    </message>
    <message>
        <source>Bereitschaftmodus</source>
        <translation>Standby</translation>
    </message>
    <message>
        <source>Interner Modem-Fehler.</source>
        <translation>Internal modem error.</translation>
    </message>
    <message>
        <source>PIN fehlt.</source>
        <translation>PIN missing.</translation>
    </message>
    <message>
        <source>SIM-Karte gesperrt - SIM muss manuell entsperrt werden.</source>
        <translation>SIM locked - unlock the SIM by hand (PUK).</translation>
    </message>
    <message>
        <source>SIM Karte nicht eingelegt.</source>
        <translation>No SIM card inserted.</translation>
    </message>
    <message>
        <source>SMS Funktion nicht bereit.</source>
        <translation>SMS not ready.</translation>
    </message>
    <message>
        <source>Kein Netzempfang.</source>
        <translation>No network coverage.</translation>
    </message>
    <message>
        <source>Kein Provider.</source>
        <translation>No provider.</translation>
    </message>
    <message>
        <source>PIN ist inkorrekt.</source>
        <translation>Wrong PIN.</translation>
    </message>
    <message>
        <source>Unbekannter Modem-Fehler.</source>
        <translation>Unknown modem error.</translation>
    </message>
    <message>
        <source>Nicht Verbunden</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <source>Aus</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>Mobile Status</source>
        <translation>Mobile status</translation>
    </message>
    <message>
        <source>Signalstärke</source>
        <translation>Signal strength</translation>
    </message>
    <message>
        <source>Port 1 Status</source>
        <translation>Port 1 status</translation>
    </message>
    <message>
        <source>Port 1 IP Adresse</source>
        <translation>Port 1 IP address</translation>
    </message>
    <message>
        <source>Port 1 Netzwerkmaske</source>
        <translation>Port 1 netmask</translation>
    </message>
    <message>
        <source>Port 1 Gateway</source>
        <translation>Port 1 gateway</translation>
    </message>
    <message>
        <source>Port 1 DNS Server</source>
        <translation>Port 1 DNS servers</translation>
    </message>
    <message>
        <source>Port 2 Status</source>
        <translation>Port 2 status</translation>
    </message>
    <message>
        <source>ZEPA Status</source>
        <translation>ZEPA status</translation>
    </message>
</context>
<context>
    <name>UnitsTable</name>
    <message>
        <source>Zeile %1: </source>
        <translation>Row %1: </translation>
    </message>
    <message>
        <source>Die Datei kann nicht gelesen werden.</source>
        <translation>The file cannot be read.</translation>
    </message>
    <message>
        <source>Das ist keine CSV-Tabelle.</source>
        <translation>This is not a CSV table.</translation>
    </message>
    <message>
        <source>Die Tabelle ist kein UTF-8-Text; speichern Sie sie als „CSV UTF-8“.</source>
        <translation>The table is not UTF-8 text; save it as &quot;CSV UTF-8&quot;.</translation>
    </message>
    <message>
        <source>Die erste Spalte muss %1 heißen.</source>
        <translation>The first column must be called %1.</translation>
    </message>
    <message>
        <source>Die Spalte %1 steht zweimal in der Tabelle.</source>
        <translation>The column %1 is in the table twice.</translation>
    </message>
    <message>
        <source>Die Spalte %1 ist keine Einstellung des Geräts.</source>
        <translation>The column %1 is not a setting of the router.</translation>
    </message>
    <message>
        <source>Die Spalte %1 wird nie aus einer Tabelle übernommen.</source>
        <translation>The column %1 is never taken from a table.</translation>
    </message>
    <message>
        <source>Die Zeile hat nicht so viele Zellen wie die Kopfzeile.</source>
        <translation>The row does not have as many cells as the header.</translation>
    </message>
    <message>
        <source>Die Seriennummer fehlt.</source>
        <translation>The serial number is missing.</translation>
    </message>
    <message>
        <source>Die Seriennummer steht schon in Zeile %1.</source>
        <translation>The serial number is in row %1 already.</translation>
    </message>
    <message>
        <source>Der Wert in Spalte %1 ist ungültig.</source>
        <translation>The value in column %1 is not valid.</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Richtet einen KESP Rovured M ein, der über Port 2 mit diesem PC verbunden ist. Drücken Sie kurz die Konfigurationstaste am Gerät; der Assistent findet es von selbst.</source>
        <translation>Configures a KESP Rovured M connected to this PC through its port 2. Press the configuration button on the router briefly; the assistant finds it by itself.</translation>
    </message>
    <message>
        <source>Sprache des Fensters: de (Deutsch) oder en (English). Ohne die Angabe gilt die unter „Erweitert“ gewählte.</source>
        <translation>Language of the window: de (Deutsch) or en (English). Without it, the one chosen on &quot;Advanced&quot; (Erweitert).</translation>
    </message>
    <message>
        <source>%1: --language nimmt de oder en, nicht „%2“.
</source>
        <translation>%1: --language takes de or en, not &quot;%2&quot;.
</translation>
    </message>
</context>
</TS>
