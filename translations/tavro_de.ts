<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="cs_CZ">
<context>
    <name>TColorChooserDialog</name>
    <message>
        <source>Vyberte barvu</source>
        <translation>Farbe wählen</translation>
    </message>
    <message>
        <source>Původní</source>
        <translation>Vorher</translation>
    </message>
    <message>
        <source>Nová</source>
        <translation>Neu</translation>
    </message>
    <message>
        <source>Předvolby</source>
        <translation>Vorlagen</translation>
    </message>
    <message>
        <source>Zrušit</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Předvolba %1</source>
        <translation>Vorlage %1</translation>
    </message>
    <message>
        <source>Select Color</source>
        <translation>Farbe wählen</translation>
    </message>
</context>
<context>
    <name>TConnectionInfo</name>
    <message>
        <source>Otisk certifikátu (SHA-256)</source>
        <translation>Zertifikat-Fingerabdruck (SHA-256)</translation>
    </message>
    <message>
        <source>certifikát nelze přečíst (%1)</source>
        <translation>Zertifikat nicht lesbar (%1)</translation>
    </message>
    <message>
        <source>%1 (prošlý)</source>
        <translation>%1 (abgelaufen)</translation>
    </message>
    <message>
        <source>Certifikát platí do</source>
        <translation>Zertifikat gültig bis</translation>
    </message>
    <message>
        <source>Název počítače</source>
        <translation>Computername</translation>
    </message>
    <message>
        <source>neznámý</source>
        <translation>unbekannt</translation>
    </message>
    <message>
        <source>Adresy IP</source>
        <translation>IP-Adressen</translation>
    </message>
    <message>
        <source>žádná síťová adresa</source>
        <translation>keine Netzwerkadresse</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>neběží: %1</source>
        <translation>läuft nicht: %1</translation>
    </message>
    <message>
        <source>ještě nebyl spuštěn</source>
        <translation>noch nicht gestartet</translation>
    </message>
    <message>
        <source>%1, port %2</source>
        <translation>%1, Port %2</translation>
    </message>
    <message>
        <source>soubor %1 nelze přečíst</source>
        <translation>Datei %1 ist nicht lesbar</translation>
    </message>
    <message>
        <source>TLS nelze připravit</source>
        <translation>TLS-Einrichtung fehlgeschlagen</translation>
    </message>
    <message>
        <source>soubor nelze použít (%1)</source>
        <translation>Datei nicht verwendbar (%1)</translation>
    </message>
    <message>
        <source>soubor neobsahuje certifikát serveru</source>
        <translation>Datei enthält kein Serverzertifikat</translation>
    </message>
    <message>
        <source>soubor neobsahuje klíč k certifikátu serveru</source>
        <translation>Datei enthält keinen Schlüssel zum Serverzertifikat</translation>
    </message>
    <message>
        <source>Režim HTTPS se nespustí: %1. Nahrajte soubor zabezpečení (tavro-secfile) nebo zvolte UDP či TCP.</source>
        <translation>HTTPS-Modus startet nicht: %1. Sicherheitsdatei (tavro-secfile) einspielen oder UDP bzw. TCP wählen.</translation>
    </message>
    <message>
        <source>Připojení</source>
        <translation>Verbindung</translation>
    </message>
</context>
<context>
    <name>TDesignMenu</name>
    <message>
        <source>Výchozí Tavro</source>
        <translation>Tavro-Standard</translation>
    </message>
    <message>
        <source>Světlý režim (šedá)</source>
        <translation>Helles Design (grau)</translation>
    </message>
    <message>
        <source>Tmavý režim (bílá)</source>
        <translation>Dunkles Design (weiß)</translation>
    </message>
    <message>
        <source>Tmavý režim (zelená)</source>
        <translation>Dunkles Design (grün)</translation>
    </message>
    <message>
        <source>Tmavý režim (modrá)</source>
        <translation>Dunkles Design (blau)</translation>
    </message>
    <message>
        <source>Barva pozadí displeje</source>
        <translation>Hintergrundfarbe Anzeige</translation>
    </message>
    <message>
        <source>Barva textu displeje</source>
        <translation>Textfarbe Anzeige</translation>
    </message>
    <message>
        <source>Barva podsvícení textu displeje</source>
        <translation>Leuchtfarbe Anzeigetext</translation>
    </message>
    <message>
        <source>Barva pozadí položek</source>
        <translation>Hintergrundfarbe Positionen</translation>
    </message>
    <message>
        <source>Barva textu položek</source>
        <translation>Textfarbe Positionen</translation>
    </message>
    <message>
        <source>Barva podsvícení textu položek</source>
        <translation>Leuchtfarbe Positionstext</translation>
    </message>
    <message>
        <source>Ukončit režim návrhu</source>
        <translation>Designmodus beenden</translation>
    </message>
    <message>
        <source>Maximalizovat</source>
        <translation>Maximieren</translation>
    </message>
    <message>
        <source>Obnovit</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Ukončit aplikaci</source>
        <translation>Anwendung beenden</translation>
    </message>
    <message>
        <source>Změnit vzhled na %1?</source>
        <translation>Aussehen „%1“ übernehmen?</translation>
    </message>
</context>
<context>
    <name>TDisplayController</name>
    <message>
        <source>Není vyplněn <byte value="xd"/>
bezp. kód serveru</source>
        <translation>Zugangscode des <byte value="xd"/>
Servers fehlt</translation>
    </message>
    <message>
        <source>Chybný bezp. kód</source>
        <translation>Falscher Zugangscode</translation>
    </message>
</context>
<context>
    <name>TDisplayServers</name>
    <message>
        <source>: port už používá jiný program (možná další displej)</source>
        <translation>: Port wird von einem anderen Programm belegt (weitere Anzeige?)</translation>
    </message>
    <message>
        <source>: přístup odepřen (port pod 1024 smí otevřít jen správce)</source>
        <translation>: Zugriff verweigert (Ports unter 1024 nur für Administratoren)</translation>
    </message>
    <message>
        <source>: adresa není na tomto počítači k dispozici</source>
        <translation>: Adresse auf diesem Computer nicht verfügbar</translation>
    </message>
    <message>
        <source>Nelze aktivovat server na portu %1</source>
        <translation>Server auf Port %1 kann nicht starten</translation>
    </message>
    <message>
        <source>Nelze aktivovat UDP server na portu %1%2</source>
        <translation>UDP-Server auf Port %1 kann nicht starten%2</translation>
    </message>
    <message>
        <source>Nelze aktivovat TCP server na portu %1%2</source>
        <translation>TCP-Server auf Port %1 kann nicht starten%2</translation>
    </message>
    <message>
        <source>Nelze aktivovat HTTP server, chybí %1</source>
        <translation>HTTP-Server kann nicht starten, %1 fehlt</translation>
    </message>
    <message>
        <source>Nelze aktivovat HTTP server, nelze přečíst %1: %2</source>
        <translation>HTTP-Server kann nicht starten, %1 nicht lesbar: %2</translation>
    </message>
    <message>
        <source>Nelze aktivovat HTTP server na portu %1%2</source>
        <translation>HTTP-Server auf Port %1 kann nicht starten%2</translation>
    </message>
    <message>
        <source>Není nastaven typ serveru (TCP/UDP)</source>
        <translation>Servertyp nicht festgelegt (TCP/UDP)</translation>
    </message>
</context>
<context>
    <name>THsvColorPanel</name>
    <message>
        <source>Alfa</source>
        <translation>Deckkraft</translation>
    </message>
</context>
<context>
    <name>TPaymentQr</name>
    <message>
        <source>QR Platba</source>
        <translation>QR-Zahlung</translation>
    </message>
</context>
<context>
    <name>TSaleView</name>
    <message>
        <source>Sleva  %1</source>
        <translation>Rabatt  %1</translation>
    </message>
    <message>
        <source>K úhradě</source>
        <translation>Zu zahlen</translation>
    </message>
    <message>
        <source>Zaplaceno</source>
        <translation>Bezahlt</translation>
    </message>
    <message>
        <source>Vráceno</source>
        <translation>Rückgeld</translation>
    </message>
    <message>
        <source>Spropitné</source>
        <translation>Trinkgeld</translation>
    </message>
    <message>
        <source>Zaokrouhlení</source>
        <translation>Rundung</translation>
    </message>
    <message>
        <source>DPH</source>
        <translation>MwSt.</translation>
    </message>
    <message>
        <source>Základ</source>
        <translation>Netto</translation>
    </message>
    <message>
        <source>Daň</source>
        <translation>Steuer</translation>
    </message>
    <message>
        <source>Sleva</source>
        <translation>Rabatt</translation>
    </message>
</context>
<context>
    <name>TSettingsPage</name>
    <message>
        <source>QR Platba (SPAYD), účet %1</source>
        <translation>QR Platba (SPAYD), Konto %1</translation>
    </message>
    <message>
        <source>EPC QR (SEPA), účet %1</source>
        <translation>EPC QR (SEPA), Konto %1</translation>
    </message>
    <message>
        <source>vypnuto</source>
        <translation>aus</translation>
    </message>
    <message>
        <source>Nastavení bylo změněno, uložit změny?</source>
        <translation>Einstellungen geändert. Speichern?</translation>
    </message>
    <message>
        <source>Neplatný bezpečnostní kód </source>
        <translation>Ungültiger Zugangscode </translation>
    </message>
    <message>
        <source>Zpět</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Nastavení</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Režim návrhu (do restartu)</source>
        <translation>Designmodus (bis Neustart)</translation>
    </message>
    <message>
        <source>Zobrazit vždy nahoře</source>
        <translation>Immer im Vordergrund</translation>
    </message>
    <message>
        <source>Zobrazit horní lištu okna (restart)</source>
        <translation>Fenstertitelleiste anzeigen (Neustart)</translation>
    </message>
    <message>
        <source>Počet řádků položek (15)</source>
        <translation>Positionszeilen (15)</translation>
    </message>
    <message>
        <source>Port Tavro Display</source>
        <translation>Port Tavro Display</translation>
    </message>
    <message>
        <source>Režim serveru</source>
        <translation>Servermodus</translation>
    </message>
    <message>
        <source>Upravit bezpečnostní kód</source>
        <translation>Zugangscode ändern</translation>
    </message>
    <message>
        <source>Bezpečnostní kód</source>
        <translation>Zugangscode</translation>
    </message>
    <message>
        <source>Zobrazit Tavro Demo</source>
        <translation>Tavro-Demo anzeigen</translation>
    </message>
    <message>
        <source>Zobrazit nákup s cenami a platbou</source>
        <translation>Einkauf mit Preisen und Zahlung anzeigen</translation>
    </message>
    <message>
        <source>Zdroj pro média</source>
        <translation>Medienquelle</translation>
    </message>
    <message>
        <source>QR platba</source>
        <translation>QR-Zahlung</translation>
    </message>
    <message>
        <source>Zrušit změnu bezpečnostního kódu</source>
        <translation>Änderung des Zugangscodes abbrechen</translation>
    </message>
    <message>
        <source>Jazyk (restart)</source>
        <translation>Sprache (Neustart)</translation>
    </message>
</context>
<context>
    <name>TTavroDspFrm</name>
    <message>
        <source>TAVRO DISPLEJ<byte value="xd"/>
ČEKÁM NA DATA</source>
        <translation>TAVRO DISPLAY<byte value="xd"/>
WARTE AUF DATEN</translation>
    </message>
    <message>
        <source>Tavro displej zákazníka</source>
        <translation>Tavro Kundenanzeige</translation>
    </message>
    <message>
        <source>Ukončit displej?</source>
        <translation>Anzeige beenden?</translation>
    </message>
    <message>
        <source>Soubor nastavení nelze přečíst, platí výchozí nastavení: </source>
        <translation>Einstellungsdatei nicht lesbar, Standardwerte gelten: </translation>
    </message>
</context>
</TS>
