<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>CliText</name>
    <message>
        <source>the command</source>
        <translation>命令</translation>
    </message>
    <message>
        <source>serial port, or tcp://HOST:PORT</source>
        <translation>串口，或 tcp://主机:端口</translation>
    </message>
    <message>
        <source>baud rate (default: the product&apos;s)</source>
        <translation>波特率（默认：产品的波特率）</translation>
    </message>
    <message>
        <source>slave address 1-255 (default: the product&apos;s)</source>
        <translation>从机地址 1-255（默认：产品的地址）</translation>
    </message>
    <message>
        <source>product id in the catalogue, or a product file (default: built-in)</source>
        <translation>产品目录中的产品 id，或产品文件（默认：内置产品）</translation>
    </message>
    <message>
        <source>answer timeout in ms (default 1000)</source>
        <translation>应答超时，毫秒（默认 1000）</translation>
    </message>
    <message>
        <source>machine-readable output</source>
        <translation>输出 JSON，便于程序读取</translation>
    </message>
    <message>
        <source>--%1 takes a whole number from %2 to %3, not &quot;%4&quot;</source>
        <translation>--%1 应为 %2 到 %3 的整数，不能是“%4”</translation>
    </message>
    <message>
        <source>--port is required</source>
        <translation>缺少 --port</translation>
    </message>
    <message>
        <source>--baud %1 is not a rate the device supports</source>
        <translation>--baud %1 不是设备支持的波特率</translation>
    </message>
    <message>
        <source>Lists the serial ports with their descriptions.</source>
        <translation>列出串口及其说明。</translation>
    </message>
    <message>
        <source>ports takes no arguments</source>
        <translation>ports 不带参数</translation>
    </message>
    <message>
        <source>not decoded: the frame is no request this program builds</source>
        <translation>未解码：这一帧不是本程序会发出的请求</translation>
    </message>
    <message>
        <source>exception: %1</source>
        <translation>异常：%1</translation>
    </message>
    <message>
        <source>registers %1-%2: %3</source>
        <translation>寄存器 %1-%2：%3</translation>
    </message>
    <message numerus="yes">
        <source>write of %n register(s) from %1 confirmed</source>
        <translation>
            <numerusform>已确认从 %1 起写入 %n 个寄存器</numerusform>
        </translation>
    </message>
    <message>
        <source>Sends one raw frame exactly as given (no CRC is added) and prints the answer.</source>
        <translation>按原样发送一帧指令（不加 CRC），并显示应答。</translation>
    </message>
    <message>
        <source>HEX the frame, e.g. &quot;01 03 00 00 00 02 C4 0B&quot;</source>
        <translation>HEX 要发送的帧，如“01 03 00 00 00 02 C4 0B”</translation>
    </message>
    <message>
        <source>send needs the frame as HEX</source>
        <translation>send 需要以 HEX 给出要发送的帧</translation>
    </message>
    <message>
        <source>the frame is empty</source>
        <translation>帧是空的</translation>
    </message>
    <message>
        <source>Reads all parameters, shown as the parameter table shows them.</source>
        <translation>读取全部参数，按参数表的样子显示。</translation>
    </message>
    <message>
        <source>read takes no arguments besides its options</source>
        <translation>read 除选项外不带参数</translation>
    </message>
    <message>
        <source>--count and --duration exclude each other</source>
        <translation>--count 和 --duration 不能同时使用</translation>
    </message>
    <message>
        <source>Polls the live value and prints time, value and unit per line, or records a CSV file. Without --count or --duration it runs until interrupted (Ctrl+C).</source>
        <translation>轮询实时值，每行输出时间、数值和单位，或记录到 CSV 文件。不给 --count 或 --duration 时一直运行，直到被中断（Ctrl+C）。</translation>
    </message>
    <message>
        <source>poll interval in ms (default 100)</source>
        <translation>轮询间隔，毫秒（默认 100）</translation>
    </message>
    <message>
        <source>stop after N samples</source>
        <translation>采到 N 个点后停止</translation>
    </message>
    <message>
        <source>stop after S seconds</source>
        <translation>S 秒后停止</translation>
    </message>
    <message>
        <source>record into this new file instead (an existing one is never overwritten)</source>
        <translation>改为记录到这个新文件（从不覆盖已有文件）</translation>
    </message>
    <message>
        <source>sample takes no arguments besides its options</source>
        <translation>sample 除选项外不带参数</translation>
    </message>
    <message>
        <source>the product names no plot field</source>
        <translation>产品没有指定曲线字段</translation>
    </message>
    <message numerus="yes">
        <source>%n sample(s) missed</source>
        <translation>
            <numerusform>漏采 %n 个点</numerusform>
        </translation>
    </message>
    <message>
        <source>list the serial ports</source>
        <translation>列出串口</translation>
    </message>
    <message>
        <source>read all parameters</source>
        <translation>读取全部参数</translation>
    </message>
    <message>
        <source>poll the live value, to standard output or a CSV file</source>
        <translation>轮询实时值，输出到标准输出或 CSV 文件</translation>
    </message>
    <message>
        <source>send one raw frame and print the answer</source>
        <translation>发送一帧原始指令并显示应答</translation>
    </message>
    <message>
        <source>Usage: lmv-cli &lt;command&gt; [options]

Commands:
</source>
        <translation>用法：lmv-cli &lt;命令&gt; [选项]

命令：
</translation>
    </message>
    <message>
        <source>
&quot;lmv-cli &lt;command&gt; --help&quot; describes a command&apos;s options.
Exit status: 0 success, 1 device or validation failure, 2 usage error.
</source>
        <translation>
“lmv-cli &lt;命令&gt; --help”说明该命令的选项。
退出码：0 成功，1 设备或校验失败，2 用法错误。
</translation>
    </message>
    <message>
        <source>unknown command &quot;%1&quot;

%2</source>
        <translation>未知命令“%1”

%2</translation>
    </message>
</context>
</TS>
