<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL" sourcelanguage="cs_CZ">
<context>
    <name>TColorChooserDialog</name>
    <message>
        <source>Vyberte barvu</source>
        <translation>Wybierz kolor</translation>
    </message>
    <message>
        <source>Původní</source>
        <translation>Poprzedni</translation>
    </message>
    <message>
        <source>Nová</source>
        <translation>Nowy</translation>
    </message>
    <message>
        <source>Předvolby</source>
        <translation>Szablony</translation>
    </message>
    <message>
        <source>Zrušit</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Předvolba %1</source>
        <translation>Szablon %1</translation>
    </message>
    <message>
        <source>Select Color</source>
        <translation>Wybierz kolor</translation>
    </message>
</context>
<context>
    <name>TConnectionInfo</name>
    <message>
        <source>Otisk certifikátu (SHA-256)</source>
        <translation>Odcisk certyfikatu (SHA-256)</translation>
    </message>
    <message>
        <source>certifikát nelze přečíst (%1)</source>
        <translation>nie można odczytać certyfikatu (%1)</translation>
    </message>
    <message>
        <source>%1 (prošlý)</source>
        <translation>%1 (wygasł)</translation>
    </message>
    <message>
        <source>Certifikát platí do</source>
        <translation>Certyfikat ważny do</translation>
    </message>
    <message>
        <source>Název počítače</source>
        <translation>Nazwa komputera</translation>
    </message>
    <message>
        <source>neznámý</source>
        <translation>nieznana</translation>
    </message>
    <message>
        <source>Adresy IP</source>
        <translation>Adresy IP</translation>
    </message>
    <message>
        <source>žádná síťová adresa</source>
        <translation>brak adresu sieciowego</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Serwer</translation>
    </message>
    <message>
        <source>neběží: %1</source>
        <translation>nie działa: %1</translation>
    </message>
    <message>
        <source>ještě nebyl spuštěn</source>
        <translation>jeszcze nie uruchomiony</translation>
    </message>
    <message>
        <source>%1, port %2</source>
        <translation>%1, port %2</translation>
    </message>
    <message>
        <source>soubor %1 nelze přečíst</source>
        <translation>plik %1 jest nieczytelny</translation>
    </message>
    <message>
        <source>TLS nelze připravit</source>
        <translation>nie można przygotować TLS</translation>
    </message>
    <message>
        <source>soubor nelze použít (%1)</source>
        <translation>nie można użyć pliku (%1)</translation>
    </message>
    <message>
        <source>soubor neobsahuje certifikát serveru</source>
        <translation>plik nie zawiera certyfikatu serwera</translation>
    </message>
    <message>
        <source>soubor neobsahuje klíč k certifikátu serveru</source>
        <translation>plik nie zawiera klucza certyfikatu serwera</translation>
    </message>
    <message>
        <source>Režim HTTPS se nespustí: %1. Nahrajte soubor zabezpečení (tavro-secfile) nebo zvolte UDP či TCP.</source>
        <translation>Tryb HTTPS się nie uruchomi: %1. Wgraj plik zabezpieczeń (tavro-secfile) lub wybierz UDP albo TCP.</translation>
    </message>
    <message>
        <source>Připojení</source>
        <translation>Połączenie</translation>
    </message>
</context>
<context>
    <name>TDesignMenu</name>
    <message>
        <source>Výchozí Tavro</source>
        <translation>Domyślny Tavro</translation>
    </message>
    <message>
        <source>Světlý režim (šedá)</source>
        <translation>Tryb jasny (szary)</translation>
    </message>
    <message>
        <source>Tmavý režim (bílá)</source>
        <translation>Tryb ciemny (biały)</translation>
    </message>
    <message>
        <source>Tmavý režim (zelená)</source>
        <translation>Tryb ciemny (zielony)</translation>
    </message>
    <message>
        <source>Tmavý režim (modrá)</source>
        <translation>Tryb ciemny (niebieski)</translation>
    </message>
    <message>
        <source>Barva pozadí displeje</source>
        <translation>Kolor tła wyświetlacza</translation>
    </message>
    <message>
        <source>Barva textu displeje</source>
        <translation>Kolor tekstu wyświetlacza</translation>
    </message>
    <message>
        <source>Barva podsvícení textu displeje</source>
        <translation>Kolor poświaty tekstu wyświetlacza</translation>
    </message>
    <message>
        <source>Barva pozadí položek</source>
        <translation>Kolor tła pozycji</translation>
    </message>
    <message>
        <source>Barva textu položek</source>
        <translation>Kolor tekstu pozycji</translation>
    </message>
    <message>
        <source>Barva podsvícení textu položek</source>
        <translation>Kolor poświaty tekstu pozycji</translation>
    </message>
    <message>
        <source>Ukončit režim návrhu</source>
        <translation>Zakończ tryb projektowania</translation>
    </message>
    <message>
        <source>Maximalizovat</source>
        <translation>Maksymalizuj</translation>
    </message>
    <message>
        <source>Obnovit</source>
        <translation>Przywróć</translation>
    </message>
    <message>
        <source>Ukončit aplikaci</source>
        <translation>Zamknij aplikację</translation>
    </message>
    <message>
        <source>Změnit vzhled na %1?</source>
        <translation>Zmienić wygląd na %1?</translation>
    </message>
</context>
<context>
    <name>TDisplayController</name>
    <message>
        <source>Není vyplněn <byte value="xd"/>
bezp. kód serveru</source>
        <translation>Brak kodu bezp. <byte value="xd"/>
na serwerze</translation>
    </message>
    <message>
        <source>Chybný bezp. kód</source>
        <translation>Błędny kod bezp.</translation>
    </message>
</context>
<context>
    <name>TDisplayServers</name>
    <message>
        <source>: port už používá jiný program (možná další displej)</source>
        <translation>: port zajęty przez inny program (może inny wyświetlacz)</translation>
    </message>
    <message>
        <source>: přístup odepřen (port pod 1024 smí otevřít jen správce)</source>
        <translation>: odmowa dostępu (porty poniżej 1024 tylko dla administratora)</translation>
    </message>
    <message>
        <source>: adresa není na tomto počítači k dispozici</source>
        <translation>: adres niedostępny na tym komputerze</translation>
    </message>
    <message>
        <source>Nelze aktivovat server na portu %1</source>
        <translation>Nie można uruchomić serwera na porcie %1</translation>
    </message>
    <message>
        <source>Nelze aktivovat UDP server na portu %1%2</source>
        <translation>Nie można uruchomić serwera UDP na porcie %1%2</translation>
    </message>
    <message>
        <source>Nelze aktivovat TCP server na portu %1%2</source>
        <translation>Nie można uruchomić serwera TCP na porcie %1%2</translation>
    </message>
    <message>
        <source>Nelze aktivovat HTTP server, chybí %1</source>
        <translation>Nie można uruchomić serwera HTTP, brak pliku %1</translation>
    </message>
    <message>
        <source>Nelze aktivovat HTTP server, nelze přečíst %1: %2</source>
        <translation>Nie można uruchomić serwera HTTP, nie można odczytać %1: %2</translation>
    </message>
    <message>
        <source>Nelze aktivovat HTTP server na portu %1%2</source>
        <translation>Nie można uruchomić serwera HTTP na porcie %1%2</translation>
    </message>
    <message>
        <source>Není nastaven typ serveru (TCP/UDP)</source>
        <translation>Nie ustawiono typu serwera (TCP/UDP)</translation>
    </message>
</context>
<context>
    <name>THsvColorPanel</name>
    <message>
        <source>Alfa</source>
        <translation>Krycie</translation>
    </message>
</context>
<context>
    <name>TPaymentQr</name>
    <message>
        <source>QR Platba</source>
        <translation>Płatność QR</translation>
    </message>
</context>
<context>
    <name>TSaleView</name>
    <message>
        <source>Sleva  %1</source>
        <translation>Rabat  %1</translation>
    </message>
    <message>
        <source>K úhradě</source>
        <translation>Do zapłaty</translation>
    </message>
    <message>
        <source>Zaplaceno</source>
        <translation>Zapłacono</translation>
    </message>
    <message>
        <source>Vráceno</source>
        <translation>Reszta</translation>
    </message>
    <message>
        <source>Spropitné</source>
        <translation>Napiwek</translation>
    </message>
    <message>
        <source>Zaokrouhlení</source>
        <translation>Zaokrąglenie</translation>
    </message>
    <message>
        <source>DPH</source>
        <translation>VAT</translation>
    </message>
    <message>
        <source>Základ</source>
        <translation>Netto</translation>
    </message>
    <message>
        <source>Daň</source>
        <translation>Podatek</translation>
    </message>
    <message>
        <source>Sleva</source>
        <translation>Rabat</translation>
    </message>
</context>
<context>
    <name>TSettingsPage</name>
    <message>
        <source>QR Platba (SPAYD), účet %1</source>
        <translation>QR Platba (SPAYD), konto %1</translation>
    </message>
    <message>
        <source>EPC QR (SEPA), účet %1</source>
        <translation>EPC QR (SEPA), konto %1</translation>
    </message>
    <message>
        <source>vypnuto</source>
        <translation>wyłączona</translation>
    </message>
    <message>
        <source>Nastavení bylo změněno, uložit změny?</source>
        <translation>Ustawienia zostały zmienione. Zapisać?</translation>
    </message>
    <message>
        <source>Neplatný bezpečnostní kód </source>
        <translation>Nieprawidłowy kod bezpieczeństwa </translation>
    </message>
    <message>
        <source>Zpět</source>
        <translation>Wstecz</translation>
    </message>
    <message>
        <source>Nastavení</source>
        <translation>Ustawienia</translation>
    </message>
    <message>
        <source>Režim návrhu (do restartu)</source>
        <translation>Tryb projektowania (do restartu)</translation>
    </message>
    <message>
        <source>Zobrazit vždy nahoře</source>
        <translation>Zawsze na wierzchu</translation>
    </message>
    <message>
        <source>Zobrazit horní lištu okna (restart)</source>
        <translation>Pokaż pasek tytułu okna (restart)</translation>
    </message>
    <message>
        <source>Počet řádků položek (15)</source>
        <translation>Liczba wierszy pozycji (15)</translation>
    </message>
    <message>
        <source>Port Tavro Display</source>
        <translation>Port Tavro Display</translation>
    </message>
    <message>
        <source>Režim serveru</source>
        <translation>Tryb serwera</translation>
    </message>
    <message>
        <source>Upravit bezpečnostní kód</source>
        <translation>Edytuj kod bezpieczeństwa</translation>
    </message>
    <message>
        <source>Bezpečnostní kód</source>
        <translation>Kod bezpieczeństwa</translation>
    </message>
    <message>
        <source>Zobrazit Tavro Demo</source>
        <translation>Pokaż Tavro Demo</translation>
    </message>
    <message>
        <source>Zobrazit nákup s cenami a platbou</source>
        <translation>Pokaż zakupy z cenami i płatnością</translation>
    </message>
    <message>
        <source>Zdroj pro média</source>
        <translation>Źródło multimediów</translation>
    </message>
    <message>
        <source>QR platba</source>
        <translation>Płatność QR</translation>
    </message>
    <message>
        <source>Zrušit změnu bezpečnostního kódu</source>
        <translation>Anuluj zmianę kodu bezpieczeństwa</translation>
    </message>
    <message>
        <source>Jazyk (restart)</source>
        <translation>Język (restart)</translation>
    </message>
</context>
<context>
    <name>TTavroDspFrm</name>
    <message>
        <source>TAVRO DISPLEJ<byte value="xd"/>
ČEKÁM NA DATA</source>
        <translation>TAVRO DISPLAY<byte value="xd"/>
CZEKAM NA DANE</translation>
    </message>
    <message>
        <source>Tavro displej zákazníka</source>
        <translation>Tavro wyświetlacz klienta</translation>
    </message>
    <message>
        <source>Ukončit displej?</source>
        <translation>Zamknąć wyświetlacz?</translation>
    </message>
    <message>
        <source>Soubor nastavení nelze přečíst, platí výchozí nastavení: </source>
        <translation>Nie można odczytać pliku ustawień, użyto ustawień domyślnych: </translation>
    </message>
</context>
</TS>
