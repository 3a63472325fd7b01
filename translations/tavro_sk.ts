<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sk_SK" sourcelanguage="cs_CZ">
<context>
    <name>TColorChooserDialog</name>
    <message>
        <source>Vyberte barvu</source>
        <translation>Vyberte farbu</translation>
    </message>
    <message>
        <source>Původní</source>
        <translation>Pôvodná</translation>
    </message>
    <message>
        <source>Nová</source>
        <translation>Nová</translation>
    </message>
    <message>
        <source>Předvolby</source>
        <translation>Predvoľby</translation>
    </message>
    <message>
        <source>Zrušit</source>
        <translation>Zrušiť</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Předvolba %1</source>
        <translation>Predvoľba %1</translation>
    </message>
    <message>
        <source>Select Color</source>
        <translation>Vyberte farbu</translation>
    </message>
</context>
<context>
    <name>TConnectionInfo</name>
    <message>
        <source>Otisk certifikátu (SHA-256)</source>
        <translation>Odtlačok certifikátu (SHA-256)</translation>
    </message>
    <message>
        <source>certifikát nelze přečíst (%1)</source>
        <translation>certifikát sa nedá prečítať (%1)</translation>
    </message>
    <message>
        <source>%1 (prošlý)</source>
        <translation>%1 (po platnosti)</translation>
    </message>
    <message>
        <source>Certifikát platí do</source>
        <translation>Certifikát platí do</translation>
    </message>
    <message>
        <source>Název počítače</source>
        <translation>Názov počítača</translation>
    </message>
    <message>
        <source>neznámý</source>
        <translation>neznámy</translation>
    </message>
    <message>
        <source>Adresy IP</source>
        <translation>Adresy IP</translation>
    </message>
    <message>
        <source>žádná síťová adresa</source>
        <translation>žiadna sieťová adresa</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>neběží: %1</source>
        <translation>nebeží: %1</translation>
    </message>
    <message>
        <source>ještě nebyl spuštěn</source>
        <translation>ešte nebol spustený</translation>
    </message>
    <message>
        <source>%1, port %2</source>
        <translation>%1, port %2</translation>
    </message>
    <message>
        <source>soubor %1 nelze přečíst</source>
        <translation>súbor %1 sa nedá prečítať</translation>
    </message>
    <message>
        <source>TLS nelze připravit</source>
        <translation>TLS sa nedá pripraviť</translation>
    </message>
    <message>
        <source>soubor nelze použít (%1)</source>
        <translation>súbor sa nedá použiť (%1)</translation>
    </message>
    <message>
        <source>soubor neobsahuje certifikát serveru</source>
        <translation>súbor neobsahuje certifikát servera</translation>
    </message>
    <message>
        <source>soubor neobsahuje klíč k certifikátu serveru</source>
        <translation>súbor neobsahuje kľúč k certifikátu servera</translation>
    </message>
    <message>
        <source>Režim HTTPS se nespustí: %1. Nahrajte soubor zabezpečení (tavro-secfile) nebo zvolte UDP či TCP.</source>
        <translation>Režim HTTPS sa nespustí: %1. Nahrajte súbor zabezpečenia (tavro-secfile) alebo zvoľte UDP či TCP.</translation>
    </message>
    <message>
        <source>Připojení</source>
        <translation>Pripojenie</translation>
    </message>
</context>
<context>
    <name>TDesignMenu</name>
    <message>
        <source>Výchozí Tavro</source>
        <translation>Predvolené Tavro</translation>
    </message>
    <message>
        <source>Světlý režim (šedá)</source>
        <translation>Svetlý režim (sivá)</translation>
    </message>
    <message>
        <source>Tmavý režim (bílá)</source>
        <translation>Tmavý režim (biela)</translation>
    </message>
    <message>
        <source>Tmavý režim (zelená)</source>
        <translation>Tmavý režim (zelená)</translation>
    </message>
    <message>
        <source>Tmavý režim (modrá)</source>
        <translation>Tmavý režim (modrá)</translation>
    </message>
    <message>
        <source>Barva pozadí displeje</source>
        <translation>Farba pozadia displeja</translation>
    </message>
    <message>
        <source>Barva textu displeje</source>
        <translation>Farba textu displeja</translation>
    </message>
    <message>
        <source>Barva podsvícení textu displeje</source>
        <translation>Farba podsvietenia textu displeja</translation>
    </message>
    <message>
        <source>Barva pozadí položek</source>
        <translation>Farba pozadia položiek</translation>
    </message>
    <message>
        <source>Barva textu položek</source>
        <translation>Farba textu položiek</translation>
    </message>
    <message>
        <source>Barva podsvícení textu položek</source>
        <translation>Farba podsvietenia textu položiek</translation>
    </message>
    <message>
        <source>Ukončit režim návrhu</source>
        <translation>Ukončiť režim návrhu</translation>
    </message>
    <message>
        <source>Maximalizovat</source>
        <translation>Maximalizovať</translation>
    </message>
    <message>
        <source>Obnovit</source>
        <translation>Obnoviť</translation>
    </message>
    <message>
        <source>Ukončit aplikaci</source>
        <translation>Ukončiť aplikáciu</translation>
    </message>
    <message>
        <source>Změnit vzhled na %1?</source>
        <translation>Zmeniť vzhľad na %1?</translation>
    </message>
</context>
<context>
    <name>TDisplayController</name>
    <message>
        <source>Není vyplněn <byte value="xd"/>
bezp. kód serveru</source>
        <translation>Nie je vyplnený <byte value="xd"/>
bezp. kód servera</translation>
    </message>
    <message>
        <source>Chybný bezp. kód</source>
        <translation>Chybný bezp. kód</translation>
    </message>
</context>
<context>
    <name>TDisplayServers</name>
    <message>
        <source>: port už používá jiný program (možná další displej)</source>
        <translation>: port už používa iný program (možno ďalší displej)</translation>
    </message>
    <message>
        <source>: přístup odepřen (port pod 1024 smí otevřít jen správce)</source>
        <translation>: prístup odmietnutý (port pod 1024 môže otvoriť len správca)</translation>
    </message>
    <message>
        <source>: adresa není na tomto počítači k dispozici</source>
        <translation>: adresa nie je na tomto počítači k dispozícii</translation>
    </message>
    <message>
        <source>Nelze aktivovat server na portu %1</source>
        <translation>Server sa na porte %1 nedá spustiť</translation>
    </message>
    <message>
        <source>Nelze aktivovat UDP server na portu %1%2</source>
        <translation>UDP server sa na porte %1 nedá spustiť%2</translation>
    </message>
    <message>
        <source>Nelze aktivovat TCP server na portu %1%2</source>
        <translation>TCP server sa na porte %1 nedá spustiť%2</translation>
    </message>
    <message>
        <source>Nelze aktivovat HTTP server, chybí %1</source>
        <translation>HTTP server sa nedá spustiť, chýba %1</translation>
    </message>
    <message>
        <source>Nelze aktivovat HTTP server, nelze přečíst %1: %2</source>
        <translation>HTTP server sa nedá spustiť, nedá sa prečítať %1: %2</translation>
    </message>
    <message>
        <source>Nelze aktivovat HTTP server na portu %1%2</source>
        <translation>HTTP server sa na porte %1 nedá spustiť%2</translation>
    </message>
    <message>
        <source>Není nastaven typ serveru (TCP/UDP)</source>
        <translation>Nie je nastavený typ servera (TCP/UDP)</translation>
    </message>
</context>
<context>
    <name>THsvColorPanel</name>
    <message>
        <source>Alfa</source>
        <translation>Krytie</translation>
    </message>
</context>
<context>
    <name>TPaymentQr</name>
    <message>
        <source>QR Platba</source>
        <translation>QR platba</translation>
    </message>
</context>
<context>
    <name>TSaleView</name>
    <message>
        <source>Sleva  %1</source>
        <translation>Zľava  %1</translation>
    </message>
    <message>
        <source>K úhradě</source>
        <translation>K úhrade</translation>
    </message>
    <message>
        <source>Zaplaceno</source>
        <translation>Zaplatené</translation>
    </message>
    <message>
        <source>Vráceno</source>
        <translation>Vrátené</translation>
    </message>
    <message>
        <source>Spropitné</source>
        <translation>Prepitné</translation>
    </message>
    <message>
        <source>Zaokrouhlení</source>
        <translation>Zaokrúhlenie</translation>
    </message>
    <message>
        <source>DPH</source>
        <translation>DPH</translation>
    </message>
    <message>
        <source>Základ</source>
        <translation>Základ</translation>
    </message>
    <message>
        <source>Daň</source>
        <translation>Daň</translation>
    </message>
    <message>
        <source>Sleva</source>
        <translation>Zľava</translation>
    </message>
</context>
<context>
    <name>TSettingsPage</name>
    <message>
        <source>QR Platba (SPAYD), účet %1</source>
        <translation>QR Platba (SPAYD), účet %1</translation>
    </message>
    <message>
        <source>EPC QR (SEPA), účet %1</source>
        <translation>EPC QR (SEPA), účet %1</translation>
    </message>
    <message>
        <source>vypnuto</source>
        <translation>vypnuté</translation>
    </message>
    <message>
        <source>Nastavení bylo změněno, uložit změny?</source>
        <translation>Nastavenia boli zmenené, uložiť zmeny?</translation>
    </message>
    <message>
        <source>Neplatný bezpečnostní kód </source>
        <translation>Neplatný bezpečnostný kód </translation>
    </message>
    <message>
        <source>Zpět</source>
        <translation>Späť</translation>
    </message>
    <message>
        <source>Nastavení</source>
        <translation>Nastavenia</translation>
    </message>
    <message>
        <source>Režim návrhu (do restartu)</source>
        <translation>Režim návrhu (do reštartu)</translation>
    </message>
    <message>
        <source>Zobrazit vždy nahoře</source>
        <translation>Zobraziť vždy navrchu</translation>
    </message>
    <message>
        <source>Zobrazit horní lištu okna (restart)</source>
        <translation>Zobraziť hornú lištu okna (reštart)</translation>
    </message>
    <message>
        <source>Počet řádků položek (15)</source>
        <translation>Počet riadkov položiek (15)</translation>
    </message>
    <message>
        <source>Port Tavro Display</source>
        <translation>Port Tavro Display</translation>
    </message>
    <message>
        <source>Režim serveru</source>
        <translation>Režim servera</translation>
    </message>
    <message>
        <source>Upravit bezpečnostní kód</source>
        <translation>Upraviť bezpečnostný kód</translation>
    </message>
    <message>
        <source>Bezpečnostní kód</source>
        <translation>Bezpečnostný kód</translation>
    </message>
    <message>
        <source>Zobrazit Tavro Demo</source>
        <translation>Zobraziť Tavro Demo</translation>
    </message>
    <message>
        <source>Zobrazit nákup s cenami a platbou</source>
        <translation>Zobraziť nákup s cenami a platbou</translation>
    </message>
    <message>
        <source>Zdroj pro média</source>
        <translation>Zdroj pre médiá</translation>
    </message>
    <message>
        <source>QR platba</source>
        <translation>QR platba</translation>
    </message>
    <message>
        <source>Zrušit změnu bezpečnostního kódu</source>
        <translation>Zrušiť zmenu bezpečnostného kódu</translation>
    </message>
    <message>
        <source>Jazyk (restart)</source>
        <translation>Jazyk (reštart)</translation>
    </message>
</context>
<context>
    <name>TTavroDspFrm</name>
    <message>
        <source>TAVRO DISPLEJ<byte value="xd"/>
ČEKÁM NA DATA</source>
        <translation>TAVRO DISPLEJ<byte value="xd"/>
ČAKÁM NA DÁTA</translation>
    </message>
    <message>
        <source>Tavro displej zákazníka</source>
        <translation>Tavro zákaznícky displej</translation>
    </message>
    <message>
        <source>Ukončit displej?</source>
        <translation>Ukončiť displej?</translation>
    </message>
    <message>
        <source>Soubor nastavení nelze přečíst, platí výchozí nastavení: </source>
        <translation>Súbor nastavení sa nedá prečítať, platia predvolené nastavenia: </translation>
    </message>
</context>
</TS>
