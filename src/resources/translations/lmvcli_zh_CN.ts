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
        <source>read takes no arguments besides its options</source>
        <translation>read 除选项外不带参数</translation>
    </message>
    <message>
        <source>--count and --duration exclude each other</source>
        <translation>--count 和 --duration 不能同时使用</translation>
    </message>
    <message>
        <source>poll interval in ms (default 100; 0 polls back to back)</source>
        <translation>轮询间隔，毫秒（默认 100；0 表示收到应答后立即发下一次）</translation>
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
    <message>
        <source>search the port for the sensor&apos;s rate and slave address</source>
        <translation>在串口上搜索传感器的波特率和从机地址</translation>
    </message>
    <message>
        <source>write parameters, confirmed and read back</source>
        <translation>写入参数，经确认并回读</translation>
    </message>
    <message>
        <source>found %1 baud %2 slave %3 firmware %4
</source>
        <translation>找到 %1 波特率 %2 从机地址 %3 固件版本 %4
</translation>
    </message>
    <message>
        <source>first slave address (default 1)</source>
        <translation>起始从机地址（默认 1）</translation>
    </message>
    <message>
        <source>a baud rate to try; repeat for more (default: all ten, likeliest first)</source>
        <translation>要尝试的波特率；可重复给出多个（默认：全部十种，最可能的在前）</translation>
    </message>
    <message>
        <source>scan takes no arguments besides its options</source>
        <translation>scan 除选项外不接受参数</translation>
    </message>
    <message>
        <source>searching %1: %2 tries, at most %3 s
</source>
        <translation>正在搜索 %1：共 %2 次尝试，最长 %3 秒
</translation>
    </message>
    <message>
        <source>no device answered</source>
        <translation>没有设备应答</translation>
    </message>
    <message>
        <source>write needs at least one ID=VALUE</source>
        <translation>write 至少需要一个 ID=值</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not ID=VALUE</source>
        <translation>「%1」不是 ID=值 的形式</translation>
    </message>
    <message>
        <source>%1: no such parameter in the product</source>
        <translation>%1：产品中没有这个参数</translation>
    </message>
    <message>
        <source>%1: the parameter is read-only</source>
        <translation>%1：该参数只读</translation>
    </message>
    <message>
        <source>%1: %2 is not a rate the device supports</source>
        <translation>%1：%2 不是设备支持的波特率</translation>
    </message>
    <message>
        <source>%1: given more than once</source>
        <translation>%1：给出了不止一次</translation>
    </message>
    <message>
        <source>not confirmed: the link was lost or a send failed</source>
        <translation>未确认：连接中断或发送失败</translation>
    </message>
    <message>
        <source>written, but not read back over the network link</source>
        <translation>已写入，但经网络连接未能回读</translation>
    </message>
    <message>
        <source>confirmed</source>
        <translation>已确认</translation>
    </message>
    <message>
        <source>failed: %1</source>
        <translation>失败：%1</translation>
    </message>
    <message>
        <source>ID=VALUE a parameter id of the product file and its value as typed in the table, e.g. delay=300</source>
        <translation>ID=值 产品文件中的参数 id 及其值（与在参数表中输入的一样），例如 delay=300</translation>
    </message>
    <message>
        <source>nothing was written</source>
        <translation>没有写入任何参数</translation>
    </message>
    <message numerus="yes">
        <source>%n parameter(s) not confirmed</source>
        <translation>
            <numerusform>%n 个参数未确认</numerusform>
        </translation>
    </message>
    <message>
        <source>sampling stopped: the link was lost</source>
        <translation>采集已停止：连接已断开</translation>
    </message>
    <message>
        <source>machine-readable output, also for a failure</source>
        <translation>输出 JSON，便于程序读取，失败时也输出</translation>
    </message>
    <message>
        <source>--%1 needs a value</source>
        <translation>--%1 需要一个值</translation>
    </message>
    <message>
        <source>--%1 is given more than once</source>
        <translation>--%1 给出了不止一次</translation>
    </message>
    <message>
        <source>%1 more bytes received after these were dropped</source>
        <translation>之后又收到 %1 字节，已丢弃</translation>
    </message>
    <message>
        <source>The frame&apos;s CRC is wrong: it ends in %1, the CRC of the bytes before is %2. A frame without its CRC is sent with --crc, which appends it: %3</source>
        <translation>这一帧的 CRC 不对：结尾是 %1，前面字节的 CRC 是 %2。不带 CRC 的帧请加 --crc 发送，会自动补上 CRC：%3</translation>
    </message>
    <message>
        <source>Sends one raw frame exactly as given (no CRC is added unless --crc) and prints the answer: a request&apos;s answer decoded, other bytes as they came, at most 256 of them.</source>
        <translation>按原样发送一帧指令（除非给出 --crc，否则不加 CRC），并显示应答：请求的应答会解码，其他字节按收到的样子显示，最多 256 个。</translation>
    </message>
    <message>
        <source>append the frame&apos;s CRC before sending</source>
        <translation>发送前在帧尾补上 CRC</translation>
    </message>
    <message>
        <source>Reads all parameters, shown as the parameter table shows them. With --json: an array of the fields, or an object with the error.</source>
        <translation>读取全部参数，按参数表的样子显示。加 --json 时输出参数数组，失败时输出带错误信息的对象。</translation>
    </message>
    <message>
        <source>baud %1 slave %2: %3
</source>
        <translation>波特率 %1 从机地址 %2：%3
</translation>
    </message>
    <message>
        <source>Searches the port for the sensor: every slave address of the range at each baud rate, reading only, until the first find (--all: the whole range). Prints each find as it arrives; exit status 0 when at least one was found, 1 when none.</source>
        <translation>在串口上搜索传感器：在每个波特率下尝试范围内的每个从机地址，只读取不写入，找到第一个就停止（--all：搜完整个范围）。每找到一个就立即打印；至少找到一个时退出状态为 0，一个也没有时为 1。</translation>
    </message>
    <message>
        <source>last slave address, at most 247 (default 247)</source>
        <translation>结束从机地址，最大 247（默认 247）</translation>
    </message>
    <message>
        <source>search the whole range instead of stopping at the first find</source>
        <translation>搜完整个范围，而不是找到第一个就停止</translation>
    </message>
    <message>
        <source>%1: %2 has more decimals than the parameter keeps; it would be stored as %3</source>
        <translation>%1：%2 的小数位数超过参数能保存的位数，写入后会变成 %3</translation>
    </message>
    <message>
        <source>%1; %2</source>
        <translation>%1；%2</translation>
    </message>
    <message>
        <source>Writes parameters as the parameter table does: each value checked first, then written, confirmed and read back; slave address and baud rate last, the link following them. A value with more decimals than the parameter keeps is refused. Exit status 0 only when every value was read back equal.</source>
        <translation>像参数表一样写入参数：先检查每个值，再写入、确认并回读；从机地址和波特率最后写，连接随之切换。小数位数超过参数能保存的位数的值会被拒绝。只有每个值都回读一致时退出状态才为 0。</translation>
    </message>
    <message>
        <source>read the options from this file too, one &quot;key = value&quot; per line</source>
        <translation>也从此文件读取选项，每行一个“key = value”</translation>
    </message>
    <message>
        <source>the configuration %1 cannot be read: %2</source>
        <translation>无法读取配置文件 %1：%2</translation>
    </message>
    <message>
        <source>the configuration %1 is larger than %2 bytes</source>
        <translation>配置文件 %1 大于 %2 字节</translation>
    </message>
    <message>
        <source>a line is &quot;key = value&quot;, not &quot;%1&quot;</source>
        <translation>每行应为“key = value”，而不是“%1”</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is given again, first on line %2</source>
        <translation>“%1”重复给出，首次在第 %2 行</translation>
    </message>
    <message>
        <source>&quot;%1&quot; needs a value</source>
        <translation>“%1”需要一个值</translation>
    </message>
    <message>
        <source>unknown key &quot;%1&quot;</source>
        <translation>未知的键“%1”</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is true or false, not &quot;%2&quot;</source>
        <translation>“%1”只能是 true 或 false，而不是“%2”</translation>
    </message>
    <message>
        <source>Polls the live value and prints time, value and unit per line, one JSON object per line (--json), records a CSV file, or publishes to an MQTT broker. Without --count or --duration it runs until interrupted (Ctrl+C).</source>
        <translation>轮询实时值，每行输出时间、数值和单位，或每行一个 JSON 对象（--json），或记录到 CSV 文件，或发布到 MQTT 代理。不给 --count 或 --duration 时一直运行，直到被中断（Ctrl+C）。</translation>
    </message>
    <message>
        <source>publish every sample at QoS 1 to TOPIC; standard output stays quiet unless --json</source>
        <translation>以 QoS 1 将每个采样发布到 TOPIC；除非给出 --json，标准输出不打印</translation>
    </message>
    <message>
        <source>the broker password&apos;s file (else LMV_MQTT_PASSWORD)</source>
        <translation>代理密码所在的文件（否则取 LMV_MQTT_PASSWORD）</translation>
    </message>
    <message>
        <source>seconds to wait at the end for the broker&apos;s acknowledgements (default 30)</source>
        <translation>结束时等待代理确认的秒数（默认 30）</translation>
    </message>
    <message>
        <source>--json and --csv exclude each other</source>
        <translation>--json 与 --csv 不能同时使用</translation>
    </message>
    <message>
        <source>--%1 needs --mqtt</source>
        <translation>--%1 需要同时给出 --mqtt</translation>
    </message>
    <message>
        <source>the link to the device is lost; it is reopened as soon as it can be</source>
        <translation>与设备的连接已断开；一旦可能将重新打开</translation>
    </message>
    <message>
        <source>the link to the device is back; sampling goes on</source>
        <translation>与设备的连接已恢复；继续采样</translation>
    </message>
    <message>
        <source>--mqtt takes mqtt://[USER@]HOST[:PORT]/TOPIC or mqtts://…, not &quot;%1&quot;</source>
        <translation>--mqtt 的格式为 mqtt://[USER@]HOST[:PORT]/TOPIC 或 mqtts://…，而不是“%1”</translation>
    </message>
    <message>
        <source>the password never goes on the command line: give it in LMV_MQTT_PASSWORD or --mqtt-password-file</source>
        <translation>密码绝不放在命令行中：请通过 LMV_MQTT_PASSWORD 或 --mqtt-password-file 提供</translation>
    </message>
    <message>
        <source>the user before &quot;@&quot; in --mqtt is empty</source>
        <translation>--mqtt 中“@”前的用户名为空</translation>
    </message>
    <message>
        <source>the broker&apos;s host in --mqtt is not a name or address: &quot;%1&quot;</source>
        <translation>--mqtt 中代理的主机不是有效的名称或地址：“%1”</translation>
    </message>
    <message>
        <source>the broker&apos;s port in --mqtt must be from 1 to 65535, not %1</source>
        <translation>--mqtt 中代理的端口必须在 1 到 65535 之间，而不是 %1</translation>
    </message>
    <message>
        <source>the password file %1 cannot be read: %2</source>
        <translation>无法读取密码文件 %1：%2</translation>
    </message>
    <message>
        <source>the password file %1 is larger than %2 bytes</source>
        <translation>密码文件 %1 大于 %2 字节</translation>
    </message>
    <message>
        <source>invalid topic &quot;%1&quot;: a topic to publish on is not empty, does not begin with $ and holds no + or #</source>
        <translation>无效的主题“%1”：发布用的主题不能为空，不能以 $ 开头，也不能含有 + 或 #</translation>
    </message>
    <message>
        <source>--mqtt-ca needs an mqtts:// broker</source>
        <translation>--mqtt-ca 需要 mqtts:// 代理</translation>
    </message>
    <message>
        <source>--mqtt-password-file needs a user: mqtt://USER@HOST/TOPIC</source>
        <translation>--mqtt-password-file 需要用户名：mqtt://USER@HOST/TOPIC</translation>
    </message>
    <message>
        <source>the broker refused the login of &quot;%1&quot;: %2</source>
        <translation>代理拒绝了“%1”的登录：%2</translation>
    </message>
    <message>
        <source>unknown broker host &quot;%1&quot;: %2</source>
        <translation>未知的代理主机“%1”：%2</translation>
    </message>
    <message>
        <source>TLS failure with the broker %1:%2: %3</source>
        <translation>与代理 %1:%2 的 TLS 失败：%3</translation>
    </message>
    <message numerus="yes">
        <source>connected to the broker %1:%2, %n sample(s) waiting</source>
        <translation>
            <numerusform>已连接到代理 %1:%2，%n 个采样等待发送</numerusform>
        </translation>
    </message>
    <message>
        <source>no connection to the broker %1:%2 (%3); the samples wait in the queue</source>
        <translation>未连接到代理 %1:%2（%3）；采样在队列中等待</translation>
    </message>
    <message numerus="yes">
        <source>%n sample(s) not acknowledged by the broker within %1 s are kept for the next run</source>
        <translation>
            <numerusform>%n 个采样在 %1 秒内未得到代理确认，已保留给下一次运行</numerusform>
        </translation>
    </message>
    <message>
        <source>the queue for the broker cannot be used: %1</source>
        <translation>无法使用代理的发送队列：%1</translation>
    </message>
    <message numerus="yes">
        <source>%n line(s) of the queue file were no sample and are left out</source>
        <translation>
            <numerusform>队列文件中有 %n 行不是采样，已略去</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n sample(s) left by an earlier run go to the broker first</source>
        <translation>
            <numerusform>先将上一次运行留下的 %n 个采样发送到代理</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>the queue for the broker is full: the %n oldest sample(s) were dropped</source>
        <translation>
            <numerusform>代理的发送队列已满：丢弃了最早的 %n 个采样</numerusform>
        </translation>
    </message>
    <message>
        <source>the queue file cannot be written (%1); samples wait in memory</source>
        <translation>无法写入队列文件（%1）；采样在内存中等待</translation>
    </message>
    <message>
        <source>the CA certificate (PEM) that signed the mqtts:// broker&apos;s (default: the system&apos;s)</source>
        <translation>签发 mqtts:// 代理证书的 CA 证书（PEM）（默认：系统的 CA）</translation>
    </message>
    <message>
        <source>the broker refused the login without a user: %1</source>
        <translation>代理拒绝了无用户名的登录：%1</translation>
    </message>
    <message>
        <source>poll the live value, to standard output, a CSV file or an MQTT broker</source>
        <translation>轮询实时值，输出到标准输出、CSV 文件或 MQTT 代理</translation>
    </message>
    <message>
        <source>slave address 1-255 (default: the product&apos;s), or several sensors on the bus as 1,2,3,4, 1-4 or 1-3,7 (1-247 each, at most %1)</source>
        <translation>从机地址 1-255（默认：产品的），或总线上的多个传感器，写作 1,2,3,4、1-4 或 1-3,7（每个 1-247，最多 %1 个）</translation>
    </message>
    <message>
        <source>answer timeout in ms (default 1000; with several sensors 500)</source>
        <translation>应答超时，单位 ms（默认 1000；多个传感器时 500）</translation>
    </message>
    <message>
        <source>slave %1 does not answer; it is asked once a second until it does</source>
        <translation>从机 %1 无应答，改为每秒询问一次，直到它应答</translation>
    </message>
    <message>
        <source>slave %1 answers again</source>
        <translation>从机 %1 恢复应答</translation>
    </message>
    <message>
        <source>slave %1: %2</source>
        <translation>从机 %1：%2</translation>
    </message>
    <message numerus="yes">
        <source>slave %1: %n sample(s) missed, not answering at the end</source>
        <translation>
            <numerusform>从机 %1：漏采 %n 个点，结束时仍无应答</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>slave %1: %n sample(s) missed</source>
        <translation>
            <numerusform>从机 %1：漏采 %n 个点</numerusform>
        </translation>
    </message>
    <message>
        <source>--slave %1: an item of the list is empty</source>
        <translation>--slave %1：列表中有空项</translation>
    </message>
    <message>
        <source>--slave %1: &quot;%2&quot; is no slave address 1-247 or range of them</source>
        <translation>--slave %1：“%2”不是 1-247 的从机地址或地址范围</translation>
    </message>
    <message>
        <source>--slave %1: the range %2 goes backwards</source>
        <translation>--slave %1：范围 %2 是倒序的</translation>
    </message>
    <message>
        <source>--slave %1: slave %2 is listed twice</source>
        <translation>--slave %1：从机 %2 重复出现</translation>
    </message>
    <message>
        <source>--slave %1: at most %2 sensors</source>
        <translation>--slave %1：最多 %2 个传感器</translation>
    </message>
</context>
</TS>
