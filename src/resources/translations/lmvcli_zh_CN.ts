<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>CliText</name>
    <message>
        <source>the command</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>serial port, or tcp://HOST:PORT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>baud rate (default: the product&apos;s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>slave address 1-255 (default: the product&apos;s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>product id in the catalogue, or a product file (default: built-in)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>answer timeout in ms (default 1000)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>machine-readable output</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--%1 takes a whole number from %2 to %3, not &quot;%4&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--port is required</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--baud %1 is not a rate the device supports</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lists the serial ports with their descriptions.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ports takes no arguments</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not decoded: the frame is no request this program builds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>exception: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>registers %1-%2: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>write of %n register(s) from %1 confirmed</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Sends one raw frame exactly as given (no CRC is added) and prints the answer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HEX the frame, e.g. &quot;01 03 00 00 00 02 C4 0B&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>send needs the frame as HEX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the frame is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reads all parameters, shown as the parameter table shows them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>read takes no arguments besides its options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--count and --duration exclude each other</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Polls the live value and prints time, value and unit per line, or records a CSV file. Without --count or --duration it runs until interrupted (Ctrl+C).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>poll interval in ms (default 100)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stop after N samples</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stop after S seconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>record into this new file instead (an existing one is never overwritten)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sample takes no arguments besides its options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the product names no plot field</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n sample(s) missed</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>list the serial ports</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>read all parameters</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>poll the live value, to standard output or a CSV file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>send one raw frame and print the answer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage: lmv-cli &lt;command&gt; [options]

Commands:
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
&quot;lmv-cli &lt;command&gt; --help&quot; describes a command&apos;s options.
Exit status: 0 success, 1 device or validation failure, 2 usage error.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown command &quot;%1&quot;

%2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
