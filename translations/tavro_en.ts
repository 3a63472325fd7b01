<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="cs_CZ">
<context>
    <name>TColorChooserDialog</name>
    <message>
        <source>Vyberte barvu</source>
        <translation>Choose a colour</translation>
    </message>
    <message>
        <source>Původní</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>Nová</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Předvolby</source>
        <translation>Presets</translation>
    </message>
    <message>
        <source>Zrušit</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Předvolba %1</source>
        <translation>Preset %1</translation>
    </message>
    <message>
        <source>Select Color</source>
        <translation>Choose a colour</translation>
    </message>
</context>
<context>
    <name>TConnectionInfo</name>
    <message>
        <source>Otisk certifikátu (SHA-256)</source>
        <translation>Certificate fingerprint (SHA-256)</translation>
    </message>
    <message>
        <source>certifikát nelze přečíst (%1)</source>
        <translation>cannot read certificate (%1)</translation>
    </message>
    <message>
        <source>%1 (prošlý)</source>
        <translation>%1 (expired)</translation>
    </message>
    <message>
        <source>Certifikát platí do</source>
        <translation>Certificate valid until</translation>
    </message>
    <message>
        <source>Název počítače</source>
        <translation>Computer name</translation>
    </message>
    <message>
        <source>neznámý</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>Adresy IP</source>
        <translation>IP addresses</translation>
    </message>
    <message>
        <source>žádná síťová adresa</source>
        <translation>no network address</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>neběží: %1</source>
        <translation>not running: %1</translation>
    </message>
    <message>
        <source>ještě nebyl spuštěn</source>
        <translation>not started yet</translation>
    </message>
    <message>
        <source>%1, port %2</source>
        <translation>%1, port %2</translation>
    </message>
    <message>
        <source>soubor %1 nelze přečíst</source>
        <translation>file %1 cannot be read</translation>
    </message>
    <message>
        <source>TLS nelze připravit</source>
        <translation>TLS cannot be set up</translation>
    </message>
    <message>
        <source>soubor nelze použít (%1)</source>
        <translation>file cannot be used (%1)</translation>
    </message>
    <message>
        <source>soubor neobsahuje certifikát serveru</source>
        <translation>file has no server certificate</translation>
    </message>
    <message>
        <source>soubor neobsahuje klíč k certifikátu serveru</source>
        <translation>file has no key for the server certificate</translation>
    </message>
    <message>
        <source>Režim HTTPS se nespustí: %1. Nahrajte soubor zabezpečení (tavro-secfile) nebo zvolte UDP či TCP.</source>
        <translation>HTTPS mode will not start: %1. Install the security file (tavro-secfile) or choose UDP or TCP.</translation>
    </message>
    <message>
        <source>Připojení</source>
        <translation>Connection</translation>
    </message>
</context>
<context>
    <name>TDesignMenu</name>
    <message>
        <source>Výchozí Tavro</source>
        <translation>Tavro default</translation>
    </message>
    <message>
        <source>Světlý režim (šedá)</source>
        <translation>Light mode (grey)</translation>
    </message>
    <message>
        <source>Tmavý režim (bílá)</source>
        <translation>Dark mode (white)</translation>
    </message>
    <message>
        <source>Tmavý režim (zelená)</source>
        <translation>Dark mode (green)</translation>
    </message>
    <message>
        <source>Tmavý režim (modrá)</source>
        <translation>Dark mode (blue)</translation>
    </message>
    <message>
        <source>Barva pozadí displeje</source>
        <translation>Display background colour</translation>
    </message>
    <message>
        <source>Barva textu displeje</source>
        <translation>Display text colour</translation>
    </message>
    <message>
        <source>Barva podsvícení textu displeje</source>
        <translation>Display text glow colour</translation>
    </message>
    <message>
        <source>Barva pozadí položek</source>
        <translation>Items background colour</translation>
    </message>
    <message>
        <source>Barva textu položek</source>
        <translation>Items text colour</translation>
    </message>
    <message>
        <source>Barva podsvícení textu položek</source>
        <translation>Items text glow colour</translation>
    </message>
    <message>
        <source>Ukončit režim návrhu</source>
        <translation>End design mode</translation>
    </message>
    <message>
        <source>Maximalizovat</source>
        <translation>Maximise</translation>
    </message>
    <message>
        <source>Obnovit</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Ukončit aplikaci</source>
        <translation>Close application</translation>
    </message>
    <message>
        <source>Změnit vzhled na %1?</source>
        <translation>Switch to %1?</translation>
    </message>
</context>
<context>
    <name>TDisplayController</name>
    <message>
        <source>Není vyplněn <byte value="xd"/>
bezp. kód serveru</source>
        <translation>Server security <byte value="xd"/>
code not set</translation>
    </message>
    <message>
        <source>Chybný bezp. kód</source>
        <translation>Wrong security code</translation>
    </message>
</context>
<context>
    <name>TDisplayServers</name>
    <message>
        <source>: port už používá jiný program (možná další displej)</source>
        <translation>: port already in use by another program (another display?)</translation>
    </message>
    <message>
        <source>: přístup odepřen (port pod 1024 smí otevřít jen správce)</source>
        <translation>: access denied (only an administrator may open ports below 1024)</translation>
    </message>
    <message>
        <source>: adresa není na tomto počítači k dispozici</source>
        <translation>: address not available on this computer</translation>
    </message>
    <message>
        <source>Nelze aktivovat server na portu %1</source>
        <translation>Cannot start the server on port %1</translation>
    </message>
    <message>
        <source>Nelze aktivovat UDP server na portu %1%2</source>
        <translation>Cannot start the UDP server on port %1%2</translation>
    </message>
    <message>
        <source>Nelze aktivovat TCP server na portu %1%2</source>
        <translation>Cannot start the TCP server on port %1%2</translation>
    </message>
    <message>
        <source>Nelze aktivovat HTTP server, chybí %1</source>
        <translation>Cannot start the HTTP server, %1 is missing</translation>
    </message>
    <message>
        <source>Nelze aktivovat HTTP server, nelze přečíst %1: %2</source>
        <translation>Cannot start the HTTP server, cannot read %1: %2</translation>
    </message>
    <message>
        <source>Nelze aktivovat HTTP server na portu %1%2</source>
        <translation>Cannot start the HTTP server on port %1%2</translation>
    </message>
    <message>
        <source>Není nastaven typ serveru (TCP/UDP)</source>
        <translation>Server type not set (TCP/UDP)</translation>
    </message>
</context>
<context>
    <name>THsvColorPanel</name>
    <message>
        <source>Alfa</source>
        <translation>Opacity</translation>
    </message>
</context>
<context>
    <name>TPaymentQr</name>
    <message>
        <source>QR Platba</source>
        <translation>QR payment</translation>
    </message>
</context>
<context>
    <name>TSaleView</name>
    <message>
        <source>Sleva  %1</source>
        <translation>Discount  %1</translation>
    </message>
    <message>
        <source>K úhradě</source>
        <translation>To pay</translation>
    </message>
    <message>
        <source>Zaplaceno</source>
        <translation>Paid</translation>
    </message>
    <message>
        <source>Vráceno</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>Spropitné</source>
        <translation>Tip</translation>
    </message>
    <message>
        <source>Zaokrouhlení</source>
        <translation>Rounding</translation>
    </message>
    <message>
        <source>DPH</source>
        <translation>VAT</translation>
    </message>
    <message>
        <source>Základ</source>
        <translation>Net</translation>
    </message>
    <message>
        <source>Daň</source>
        <translation>Tax</translation>
    </message>
    <message>
        <source>Sleva</source>
        <translation>Discount</translation>
    </message>
</context>
<context>
    <name>TSettingsPage</name>
    <message>
        <source>QR Platba (SPAYD), účet %1</source>
        <translation>QR Platba (SPAYD), account %1</translation>
    </message>
    <message>
        <source>EPC QR (SEPA), účet %1</source>
        <translation>EPC QR (SEPA), account %1</translation>
    </message>
    <message>
        <source>vypnuto</source>
        <translation>off</translation>
    </message>
    <message>
        <source>Nastavení bylo změněno, uložit změny?</source>
        <translation>Settings have changed. Save them?</translation>
    </message>
    <message>
        <source>Neplatný bezpečnostní kód </source>
        <translation>Invalid security code </translation>
    </message>
    <message>
        <source>Zpět</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Nastavení</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Režim návrhu (do restartu)</source>
        <translation>Design mode (until restart)</translation>
    </message>
    <message>
        <source>Zobrazit vždy nahoře</source>
        <translation>Always on top</translation>
    </message>
    <message>
        <source>Zobrazit horní lištu okna (restart)</source>
        <translation>Show window title bar (restart)</translation>
    </message>
    <message>
        <source>Počet řádků položek (15)</source>
        <translation>Item lines (15)</translation>
    </message>
    <message>
        <source>Port Tavro Display</source>
        <translation>Tavro Display port</translation>
    </message>
    <message>
        <source>Režim serveru</source>
        <translation>Server mode</translation>
    </message>
    <message>
        <source>Upravit bezpečnostní kód</source>
        <translation>Edit security code</translation>
    </message>
    <message>
        <source>Bezpečnostní kód</source>
        <translation>Security code</translation>
    </message>
    <message>
        <source>Zobrazit Tavro Demo</source>
        <translation>Show Tavro demo</translation>
    </message>
    <message>
        <source>Zobrazit nákup s cenami a platbou</source>
        <translation>Show sale with prices and payment</translation>
    </message>
    <message>
        <source>Zdroj pro média</source>
        <translation>Media source</translation>
    </message>
    <message>
        <source>QR platba</source>
        <translation>QR payment</translation>
    </message>
    <message>
        <source>Zrušit změnu bezpečnostního kódu</source>
        <translation>Cancel security code change</translation>
    </message>
    <message>
        <source>Jazyk (restart)</source>
        <translation>Language (restart)</translation>
    </message>
</context>
<context>
    <name>TTavroDspFrm</name>
    <message>
        <source>TAVRO DISPLEJ<byte value="xd"/>
ČEKÁM NA DATA</source>
        <translation>TAVRO DISPLAY<byte value="xd"/>
WAITING FOR DATA</translation>
    </message>
    <message>
        <source>Tavro displej zákazníka</source>
        <translation>Tavro customer display</translation>
    </message>
    <message>
        <source>Ukončit displej?</source>
        <translation>Close the display?</translation>
    </message>
    <message>
        <source>Soubor nastavení nelze přečíst, platí výchozí nastavení: </source>
        <translation>Cannot read the settings file, using defaults: </translation>
    </message>
</context>
</TS>
