<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>BaudComboDelegate</name>
    <message>
        <source>设备当前值 %1 不是标准档位，请重新选择</source>
        <translation>The device value %1 is not a standard rate; choose one from the list</translation>
    </message>
</context>
<context>
    <name>ChartMarkerLines</name>
    <message>
        <source>标记 A：%1  %2；右键单击设置标记 B</source>
        <translation>Marker A: %1  %2; right-click to set marker B</translation>
    </message>
</context>
<context>
    <name>ChartMeasurePanel</name>
    <message>
        <source>导出图片…</source>
        <translation>Export image…</translation>
    </message>
    <message>
        <source>把当前曲线图（含标题）保存为 PNG 图片</source>
        <translation>Save the chart with its title as a PNG image</translation>
    </message>
    <message>
        <source>导出数据…</source>
        <translation>Export data…</translation>
    </message>
    <message>
        <source>把图中可见时间范围内的采样点保存为 CSV</source>
        <translation>Save the samples of the visible time range as CSV</translation>
    </message>
    <message>
        <source>图中没有采样点</source>
        <translation>No samples in view</translation>
    </message>
    <message>
        <source>图中 %1 点&#x3000;最小 %2&#x3000;最大 %3&#x3000;平均 %4&#x3000;标准差 %5&#x3000;峰峰值 %6 %7</source>
        <translation>n=%1  min %2  max %3  mean %4  SD %5  p-p %6 %7</translation>
    </message>
    <message>
        <source>已导出：%1</source>
        <translation>Exported: %1</translation>
    </message>
    <message>
        <source>导出曲线图片</source>
        <translation>Export chart image</translation>
    </message>
    <message>
        <source>PNG 图片 (*.png)</source>
        <translation>PNG images (*.png)</translation>
    </message>
    <message>
        <source>导出曲线数据</source>
        <translation>Export chart data</translation>
    </message>
    <message>
        <source>CSV 表格 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
</context>
<context>
    <name>CommandBar</name>
    <message>
        <source>写入寄存器 %1 = %2</source>
        <translation>Writes register %1 = %2</translation>
    </message>
    <message>
        <source>向从机 %1 发送命令「%2」？
将写入寄存器 %3 = %4。</source>
        <translation>Send the command &quot;%2&quot; to slave %1?
Register %3 will be written with %4.</translation>
    </message>
    <message>
        <source>发送命令</source>
        <translation>Send command</translation>
    </message>
</context>
<context>
    <name>CommandJob</name>
    <message>
        <source>命令「%1」发送失败</source>
        <translation>Command &quot;%1&quot; could not be sent</translation>
    </message>
    <message>
        <source>写入成功：%1 = %2</source>
        <translation>Written: %1 = %2</translation>
    </message>
    <message>
        <source>写入「%1」超时：1 秒内没有收到设备确认或回读</source>
        <translation>Writing &quot;%1&quot; timed out: no confirmation or read-back within 1 s</translation>
    </message>
    <message>
        <source>应答：从寄存器 %1 起读到 %2 个值：%3</source>
        <translation>Answer: %2 value(s) from register %1: %3</translation>
    </message>
    <message>
        <source>应答：寄存器 %1 已写入 %2</source>
        <translation>Answer: register %1 written with %2</translation>
    </message>
    <message>
        <source>应答：从寄存器 %1 起已写入 %2 个寄存器</source>
        <translation>Answer: %2 register(s) written from register %1</translation>
    </message>
    <message>
        <source>设备返回异常：%1</source>
        <translation>Device exception: %1</translation>
    </message>
    <message>
        <source>请求超时：1 秒内没有收到设备应答</source>
        <translation>Request timed out: no answer from the device within 1 s</translation>
    </message>
</context>
<context>
    <name>CurvePanel</name>
    <message>
        <source>查看记录…</source>
        <translation>View recording…</translation>
    </message>
    <message>
        <source>在记录查看器中打开正在记录（或最近一次）的 CSV，并跟随新采样</source>
        <translation>Open the CSV being recorded (or the latest one) in the recording viewer and follow new samples</translation>
    </message>
</context>
<context>
    <name>DebugTab</name>
    <message>
        <source>① 拼指令（CRC 自动算）</source>
        <translation>① Build a frame (CRC added automatically)</translation>
    </message>
    <message>
        <source>从机地址</source>
        <translation>Slave address</translation>
    </message>
    <message>
        <source>和设备的 485 地址一致，出厂一般是 1</source>
        <translation>Must match the device&apos;s RS-485 address; factory default is usually 1</translation>
    </message>
    <message>
        <source>功能码</source>
        <translation>Function</translation>
    </message>
    <message>
        <source>03 读 / 06 写一个 16 位 / 10 写多个（32 位）</source>
        <translation>03 read / 06 write one 16-bit register / 10 write multiple (32-bit)</translation>
    </message>
    <message>
        <source>寄存器</source>
        <translation>Register</translation>
    </message>
    <message>
        <source>从参数表里选，选中后自动填下面的地址；量程等隐藏寄存器请选「自定义」手填</source>
        <translation>Pick a parameter to fill in its address below; for hidden registers such as the range, pick &quot;Custom&quot; and type the address</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>十六进制显示，可直接手填（如量程 0x1E）</source>
        <translation>Shown in hex; you can type it directly (e.g. range 0x1E)</translation>
    </message>
    <message>
        <source>数值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>十进制 / 0x 十六进制 / 负数；写多个时按「个数」用空格分开填，如 100 200 300</source>
        <translation>Decimal, 0x hex or negative; for a multiple write give &quot;Count&quot; values separated by spaces, e.g. 100 200 300</translation>
    </message>
    <message>
        <source>十进制或 0x1F（多个值用空格分开）</source>
        <translation>Decimal or 0x1F, space-separated</translation>
    </message>
    <message>
        <source>个数</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>读：读几个寄存器（最多 125）；写多个：写几个寄存器（最多 99）；只填一个值且个数=2 时按 32 位拆高低字</source>
        <translation>Read: number of registers (max 125); write multiple: number of registers (max 99); one value with count 2 is split into high and low word as 32-bit</translation>
    </message>
    <message>
        <source>生成 →（CRC 自动算）</source>
        <translation>Build → (CRC added automatically)</translation>
    </message>
    <message>
        <source>生成结果（自动填入下方发送框）</source>
        <translation>Result (also put into the send box below)</translation>
    </message>
    <message>
        <source>点「生成」后这里显示完整指令</source>
        <translation>The complete frame appears here after &quot;Build&quot;</translation>
    </message>
    <message>
        <source>清空日志</source>
        <translation>Clear log</translation>
    </message>
    <message>
        <source>粘贴要发送的指令（HEX 示例：01 03 00 00 00 01 84 0A），Ctrl+Enter 发送</source>
        <translation>Paste the frame to send (HEX, e.g. 01 03 00 00 00 01 84 0A); Ctrl+Enter sends</translation>
    </message>
    <message>
        <source>HEX 发送</source>
        <translation>Send as HEX</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
</context>
<context>
    <name>DeviceSearch</name>
    <message>
        <source>搜索已在进行</source>
        <translation>A search is already running</translation>
    </message>
    <message>
        <source>发送失败：%1</source>
        <translation>Send failed: %1</translation>
    </message>
    <message>
        <source>无法打开 %1</source>
        <translation>Cannot open %1</translation>
    </message>
</context>
<context>
    <name>DeviceSearchDialog</name>
    <message>
        <source>设备搜索</source>
        <translation>Device search</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>从机地址</source>
        <translation>Slave address</translation>
    </message>
    <message>
        <source>单击一个结果：用它的串口、波特率和从机地址打开串口</source>
        <translation>Click a result to open its port with its baud rate and slave address</translation>
    </message>
    <message>
        <source>开始搜索</source>
        <translation>Start search</translation>
    </message>
    <message>
        <source>取消搜索</source>
        <translation>Cancel search</translation>
    </message>
    <message>
        <source>共 %1 次尝试，最长耗时%2</source>
        <translation>%1 tries, taking at most %2</translation>
    </message>
    <message>
        <source>串口正在使用：请先在主窗口关闭串口，再开始搜索</source>
        <translation>The port is in use: close it in the main window before searching</translation>
    </message>
    <message>
        <source>没有可用串口，请先刷新列表</source>
        <translation>No port available; refresh the list first</translation>
    </message>
    <message>
        <source>正在搜索…只读取，不会写入设备</source>
        <translation>Searching… reads only, never writes to the device</translation>
    </message>
    <message>
        <source>正在尝试：%1 bps，从机地址 %2（第 %3/%4 次）</source>
        <translation>Trying %1 bps, slave address %2 (try %3 of %4)</translation>
    </message>
    <message>
        <source>，固件版本 %1</source>
        <translation>, firmware %1</translation>
    </message>
    <message>
        <source>%1，%2 bps，从机地址 %3%4</source>
        <translation>%1, %2 bps, slave address %3%4</translation>
    </message>
    <message>
        <source>搜索中止：%1</source>
        <translation>Search stopped: %1</translation>
    </message>
    <message>
        <source>搜索已取消，找到 %1 个设备</source>
        <translation>Search cancelled; %1 device(s) found</translation>
    </message>
    <message>
        <source>搜索完成，找到 %1 个设备</source>
        <translation>Search finished; %1 device(s) found</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>请至少勾选一个波特率</source>
        <translation>Tick at least one baud rate</translation>
    </message>
    <message>
        <source>添加到传感器列表</source>
        <translation>Add to sensors</translation>
    </message>
    <message>
        <source>把找到的所有设备的从机地址加入主窗口的传感器列表，一起采集；已在列表中的不重复添加</source>
        <translation>Adds the slave addresses of all devices found to the main window's sensors list, to sample them together; an address already listed is not added again</translation>
    </message>
    <message>
        <source>已添加到传感器列表：从机 %1</source>
        <translation>Added to the sensors list: slave %1</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>从机 %1 未添加：已在列表中，或列表已满（最多 %2 个）</source>
        <translation>Slave %1 not added: already listed, or the list is full (at most %2)</translation>
    </message>
</context>
<context>
    <name>LineView</name>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select All</translation>
    </message>
</context>
<context>
    <name>LinkHealthPopup</name>
    <message>
        <source>&lt;b&gt;链路质量&lt;/b&gt;（自串口打开起）</source>
        <translation>&lt;b&gt;Link health&lt;/b&gt; (since the port was opened)</translation>
    </message>
    <message>
        <source>清零</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>链路质量：单击查看请求、应答、超时、校验错误和往返时间</source>
        <translation>Link health: click for requests, replies, timeouts, checksum errors and round-trip times</translation>
    </message>
    <message>
        <source>应答 %1/%2 超时 %3</source>
        <translation>Replies %1/%2 Timeouts %3</translation>
    </message>
    <message>
        <source>请求 %1
应答 %2
超时 %3
CRC 错误 %4
异常应答 %5
丢弃字节 %6</source>
        <translation>Requests %1
Replies %2
Timeouts %3
CRC errors %4
Exceptions %5
Discarded bytes %6</translation>
    </message>
    <message>
        <source>往返时间：最近 %1，中位数 %2，P99 %3（最近 %4 次）</source>
        <translation>Round trip: last %1, median %2, P99 %3 (last %4)</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>串口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>打开串口</source>
        <translation>Open port</translation>
    </message>
    <message>
        <source>主界面</source>
        <translation>Main</translation>
    </message>
    <message>
        <source>从机地址</source>
        <translation>Slave address</translation>
    </message>
    <message>
        <source>读取全部参数</source>
        <translation>Read all</translation>
    </message>
    <message>
        <source>写入参数</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>勾选后，从此刻起把日志逐行写入 logs\quick；取消勾选即停止并保存</source>
        <translation>When checked, every log line from now on is written to logs\quick; uncheck to stop and save</translation>
    </message>
    <message>
        <source>快速保存日志</source>
        <translation>Quick log</translation>
    </message>
    <message>
        <source>尚未读取</source>
        <translation>Not read yet</translation>
    </message>
    <message>
        <source>开始采集</source>
        <translation>Start sampling</translation>
    </message>
    <message>
        <source>采样间隔</source>
        <translation>Interval</translation>
    </message>
    <message>
        <source>勾上后，连续采集时把每次轮询的收发帧实时显示到「串口调试」页</source>
        <translation>When checked, every poll request and reply during sampling is shown on the &quot;Serial debug&quot; tab</translation>
    </message>
    <message>
        <source>显示采集报文</source>
        <translation>Trace polls</translation>
    </message>
    <message>
        <source>串口调试</source>
        <translation>Serial debug</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <source>03 读寄存器</source>
        <translation>03 Read registers</translation>
    </message>
    <message>
        <source>06 写一个（16 位）</source>
        <translation>06 Write one (16-bit)</translation>
    </message>
    <message>
        <source>10 写多个（32 位）</source>
        <translation>10 Write multiple (32-bit)</translation>
    </message>
    <message>
        <source>快捷键 Ctrl+Enter：一次读回全部参数</source>
        <translation>Shortcut Ctrl+Enter: read all parameters at once</translation>
    </message>
    <message>
        <source>快捷键 Alt+Enter：把改过的参数一次性写入设备</source>
        <translation>Shortcut Alt+Enter: write all changed parameters to the device at once</translation>
    </message>
    <message>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>手动保存日志…</source>
        <translation>Save log…</translation>
    </message>
    <message>
        <source>打开日志目录</source>
        <translation>Open log folder</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>视图(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>曲线抗锯齿（更漂亮，稍费 CPU）</source>
        <translation>Antialiased curve (smoother, uses more CPU)</translation>
    </message>
    <message>
        <source>设备在线检测（空闲每 3 秒探活）</source>
        <translation>Device online check (probe every 3 s when idle)</translation>
    </message>
    <message>
        <source>产品(&amp;P)</source>
        <translation>&amp;Product</translation>
    </message>
    <message>
        <source>重新加载产品配置</source>
        <translation>Reload product files</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>澄岳仪表 Korvu</source>
        <translation>Korvu Instruments</translation>
    </message>
    <message>
        <source>关闭串口</source>
        <translation>Close port</translation>
    </message>
    <message>
        <source>串口未打开，无法发送</source>
        <translation>Port not open, cannot send</translation>
    </message>
    <message>
        <source>发送取消：%1</source>
        <translation>Not sent: %1</translation>
    </message>
    <message>
        <source>请先填「数值」</source>
        <translation>Enter a &quot;Value&quot; first</translation>
    </message>
    <message>
        <source>数值格式不对：可填十进制、0x 十六进制或负数（按补码发）</source>
        <translation>Invalid value: use decimal, 0x hex or a negative number (sent as two&apos;s complement)</translation>
    </message>
    <message>
        <source>第 %1 个值：%2</source>
        <translation>Value %1: %2</translation>
    </message>
    <message>
        <source>第 %1 个值超出 16 位范围（0~65535）</source>
        <translation>Value %1 is out of the 16-bit range (0~65535)</translation>
    </message>
    <message>
        <source>「个数」是 %1，请填 %1 个值（空格分隔，如 100 200 300）；只想写一个 32 位数时请把「个数」改成 2</source>
        <translation>&quot;Count&quot; is %1: enter %1 values separated by spaces (e.g. 100 200 300); to write one 32-bit number set &quot;Count&quot; to 2</translation>
    </message>
    <message>
        <source>自定义（手填地址）</source>
        <translation>Custom (type the address)</translation>
    </message>
    <message>
        <source>「06 写一个」只能写 16 位，最大 65535</source>
        <translation>&quot;06 Write one&quot; writes 16 bits only, max 65535</translation>
    </message>
    <message>
        <source>保存日志</source>
        <translation>Save log</translation>
    </message>
    <message>
        <source>无法创建 logs\manual 目录</source>
        <translation>Cannot create the folder logs\manual</translation>
    </message>
    <message>
        <source>当前没有可保存的日志</source>
        <translation>The log is empty, nothing to save</translation>
    </message>
    <message>
        <source>手动保存日志</source>
        <translation>Save log</translation>
    </message>
    <message>
        <source>日志文件 (*.log);;文本文件 (*.txt)</source>
        <translation>Log files (*.log);;Text files (*.txt)</translation>
    </message>
    <message>
        <source>已保存 %1 行到：
%2</source>
        <translation>Saved %1 lines to:
%2</translation>
    </message>
    <message>
        <source>写入失败：%1</source>
        <translation>Write failed: %1</translation>
    </message>
    <message>
        <source>无法创建 logs\quick 目录</source>
        <translation>Cannot create the folder logs\quick</translation>
    </message>
    <message>
        <source>快速保存失败：无法写入 %1</source>
        <translation>Quick save failed: cannot write %1</translation>
    </message>
    <message>
        <source>快速保存已开始，正在逐行写入：%1</source>
        <translation>Quick save started, writing each line to: %1</translation>
    </message>
    <message>
        <source>快速保存已停止，共 %1 行：%2</source>
        <translation>Quick save stopped, %1 lines: %2</translation>
    </message>
    <message>
        <source>无法创建 logs 目录，本次不记录 CSV</source>
        <translation>Cannot create the logs folder; this run is not recorded to CSV</translation>
    </message>
    <message>
        <source>打开 CSV 失败：%1</source>
        <translation>Cannot open the CSV file: %1</translation>
    </message>
    <message>
        <source>开始记录 CSV：%1</source>
        <translation>Recording CSV: %1</translation>
    </message>
    <message>
        <source>CSV 已保存（%1 行数据）：%2</source>
        <translation>CSV saved (%1 rows): %2</translation>
    </message>
    <message>
        <source>参数正在写入，请等写完再开始采集</source>
        <translation>Parameters are being written; start sampling when the write is done</translation>
    </message>
    <message>
        <source>请先打开串口再开始采集</source>
        <translation>Open the port before sampling</translation>
    </message>
    <message>
        <source>停止采集</source>
        <translation>Stop sampling</translation>
    </message>
    <message>
        <source>开始采集「%1」，间隔 %2 ms</source>
        <translation>Sampling &quot;%1&quot; every %2 ms</translation>
    </message>
    <message>
        <source>实测值</source>
        <translation>Measured value</translation>
    </message>
    <message>
        <source>产品配置没有指定曲线字段（plot.field），无法采集</source>
        <translation>The product file names no curve field (plot.field); cannot sample</translation>
    </message>
    <message>
        <source>曲线采样超时（500ms 无响应），检查从机地址 / 波特率 / A、B 线</source>
        <translation>Sampling timeout (no reply within 500 ms); check slave address, baud rate and the A/B wires</translation>
    </message>
    <message>
        <source>采样超时：500 ms 内没有收到设备应答</source>
        <translation>Sampling timeout: no reply from the device within 500 ms</translation>
    </message>
    <message>
        <source>写入参数中…</source>
        <translation>Writing…</translation>
    </message>
    <message>
        <source>采集已暂停，准备写入参数（写完自动续采）</source>
        <translation>Sampling paused for the parameter write (resumes afterwards)</translation>
    </message>
    <message>
        <source>采集已暂停，正在写参数（写完自动续采）</source>
        <translation>Sampling paused, writing parameters (resumes afterwards)</translation>
    </message>
    <message>
        <source>采集已暂停，等待最后一帧采样应答…</source>
        <translation>Sampling paused, waiting for the last poll reply…</translation>
    </message>
    <message>
        <source>串口已关闭，本次写入后不恢复采集</source>
        <translation>Port closed; sampling does not resume after this write</translation>
    </message>
    <message>
        <source>采集已恢复</source>
        <translation>Sampling resumed</translation>
    </message>
    <message>
        <source>非法功能码</source>
        <translation>illegal function</translation>
    </message>
    <message>
        <source>非法数据地址</source>
        <translation>illegal data address</translation>
    </message>
    <message>
        <source>非法数据值</source>
        <translation>illegal data value</translation>
    </message>
    <message>
        <source>未知异常</source>
        <translation>unknown exception</translation>
    </message>
    <message>
        <source>设备返回异常：功能 0x%1，%2（0x%3）</source>
        <translation>Device exception: function 0x%1, %2 (0x%3)</translation>
    </message>
    <message>
        <source>读取失败：%1</source>
        <translation>Read failed: %1</translation>
    </message>
    <message>
        <source>读取超时：1 秒内没有收到响应。检查从机地址、波特率、接线 A/B 是否接反</source>
        <translation>Read timeout: no reply within 1 s. Check the slave address, the baud rate and whether A/B are swapped</translation>
    </message>
    <message>
        <source>读取超时</source>
        <translation>Read timeout</translation>
    </message>
    <message>
        <source>丢弃数据帧（%1）：%2</source>
        <translation>Frame discarded (%1): %2</translation>
    </message>
    <message>
        <source>串口未打开，无法写入</source>
        <translation>Port not open, cannot write</translation>
    </message>
    <message>
        <source>上一批参数还在写入，请等写完再点</source>
        <translation>The previous batch is still being written; try again when it is done</translation>
    </message>
    <message>
        <source>没有要写入的修改，双击「值」列改完再点「写入参数」</source>
        <translation>No changes to write; double-click the &quot;Value&quot; column to edit, then click &quot;Write&quot;</translation>
    </message>
    <message>
        <source>写入已取消：%1</source>
        <translation>Write cancelled: %1</translation>
    </message>
    <message>
        <source>正在写入 %1/%2：「%3」等待设备确认…</source>
        <translation>Writing %1/%2: &quot;%3&quot;, waiting for the device to confirm…</translation>
    </message>
    <message>
        <source>串口发送失败，剩余 %1 个参数已放弃</source>
        <translation>Sending failed; the remaining %1 parameters were dropped</translation>
    </message>
    <message>
        <source>设备已确认，正在回读校验「%1」…</source>
        <translation>Confirmed by the device, reading back &quot;%1&quot;…</translation>
    </message>
    <message>
        <source>写入成功：%1 = %2</source>
        <translation>Written: %1 = %2</translation>
    </message>
    <message>
        <source>提示：从机地址已改为 %1，后续请求将使用新地址</source>
        <translation>Note: slave address changed to %1; further requests use the new address</translation>
    </message>
    <message>
        <source>波特率已写入 %1，本批写完后自动切换到新速率</source>
        <translation>Baud rate %1 written; the port switches to it after this batch</translation>
    </message>
    <message>
        <source>波特率已写入 %1（回读无响应，设备应已切到新速率），准备自动切换</source>
        <translation>Baud rate %1 written (no read-back reply, the device has probably switched already); switching the port</translation>
    </message>
    <message>
        <source>波特率已写入 %1，正在切换串口速率…</source>
        <translation>Baud rate %1 written, switching the port…</translation>
    </message>
    <message>
        <source>写入「%1」超时：1 秒内没有收到设备确认或回读</source>
        <translation>Writing &quot;%1&quot; timed out: no confirmation or read-back within 1 s</translation>
    </message>
    <message>
        <source>「%1」写入超时</source>
        <translation>&quot;%1&quot; write timeout</translation>
    </message>
    <message>
        <source>批量写入结束：成功 %1 个，失败 %2 个</source>
        <translation>Batch write done: %1 succeeded, %2 failed</translation>
    </message>
    <message>
        <source>串口已关闭，未完成的参数写入已中止</source>
        <translation>Port closed; the unfinished parameter write was aborted</translation>
    </message>
    <message>
        <source>正在按新波特率 %1 重新打开串口…（若设备要断电重启才生效，请把顶部波特率改回旧值再点「打开串口」）</source>
        <translation>Reopening the port at the new baud rate %1… (if the device needs a power cycle for it, set the baud rate at the top back to the old value and click &quot;Open port&quot;)</translation>
    </message>
    <message>
        <source>波特率已记为 %1，下次打开串口生效</source>
        <translation>Baud rate set to %1; takes effect when the port is next opened</translation>
    </message>
    <message>
        <source>新波特率 %1 通信正常</source>
        <translation>New baud rate %1 works</translation>
    </message>
    <message>
        <source>波特率已切换到 %1，通信正常</source>
        <translation>Switched to %1 baud, device answers</translation>
    </message>
    <message>
        <source>新波特率 %1 收不到应答，自动回退到 %2（设备可能要断电重启才生效）</source>
        <translation>No reply at the new baud rate %1; fell back to %2 (the device may need a power cycle)</translation>
    </message>
    <message>
        <source>新波特率 %1 无应答，已回退到 %2</source>
        <translation>No reply at %1 baud, fell back to %2</translation>
    </message>
    <message>
        <source>当前产品没有这个参数</source>
        <translation>The current product has no such parameter</translation>
    </message>
    <message>
        <source>参数重复出现，只取第一次的值</source>
        <translation>Parameter appears more than once; the first value is used</translation>
    </message>
    <message>
        <source>只读参数，不能写入</source>
        <translation>Read-only parameter, cannot be written</translation>
    </message>
    <message>
        <source>未勾选从机地址，不导入</source>
        <translation>Slave address box unchecked</translation>
    </message>
    <message>
        <source>未勾选波特率，不导入</source>
        <translation>Baud rate box unchecked</translation>
    </message>
    <message>
        <source>第 %1 项缺少参数 id</source>
        <translation>Entry %1 has no parameter id</translation>
    </message>
    <message>
        <source>无法写入 %1：%2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>无法打开 %1：%2</source>
        <translation>Cannot open %1: %2</translation>
    </message>
    <message>
        <source>%1 超过 1 MiB，不是参数备份文件</source>
        <translation>%1 is larger than 1 MiB and is not a parameter backup</translation>
    </message>
    <message>
        <source>参数文件超过 1 MiB，不是参数备份文件</source>
        <translation>The parameter file is larger than 1 MiB and is not a parameter backup</translation>
    </message>
    <message>
        <source>参数文件不是有效的 JSON（第 %1 字节）：%2</source>
        <translation>The parameter file is not valid JSON (byte %1): %2</translation>
    </message>
    <message>
        <source>参数文件的根节点必须是 JSON 对象</source>
        <translation>The root of the parameter file must be a JSON object</translation>
    </message>
    <message>
        <source>参数文件缺少产品 id（productId），不是参数备份文件</source>
        <translation>The parameter file has no product id (productId) and is not a parameter backup</translation>
    </message>
    <message>
        <source>参数文件属于产品 %1，当前产品是 %2，不能导入</source>
        <translation>The parameter file belongs to product %1, the current product is %2; cannot import</translation>
    </message>
    <message>
        <source>参数文件缺少 fields 列表</source>
        <translation>The parameter file has no fields list</translation>
    </message>
    <message>
        <source>已修改 %1 个参数，点「写入参数」一次性下发到设备</source>
        <translation>%1 parameter(s) changed; click &quot;Write&quot; to send them to the device</translation>
    </message>
    <message>
        <source>先用数字键选参数，再按空格改值</source>
        <translation>Pick a parameter with the number keys first, then press Space to edit</translation>
    </message>
    <message>
        <source>「%1」是只读参数，不能改</source>
        <translation>&quot;%1&quot; is read-only</translation>
    </message>
    <message>
        <source>「%1」的值必须是数字，可以带小数点或负号</source>
        <translation>&quot;%1&quot; must be a number (decimal point and minus sign allowed)</translation>
    </message>
    <message>
        <source>「%1」超出可存储范围</source>
        <translation>&quot;%1&quot; is out of the storable range</translation>
    </message>
    <message>
        <source>「%1」的值必须是整数（可以带负号）</source>
        <translation>&quot;%1&quot; must be an integer (may be negative)</translation>
    </message>
    <message>
        <source>「%1」的值必须是非负整数</source>
        <translation>&quot;%1&quot; must be a non-negative integer</translation>
    </message>
    <message>
        <source>「%1」是 16 位有符号参数，范围 -32768 ~ 32767</source>
        <translation>&quot;%1&quot; is a signed 16-bit parameter, range -32768 ~ 32767</translation>
    </message>
    <message>
        <source>「%1」是 32 位有符号参数，范围 -2147483648 ~ 2147483647</source>
        <translation>&quot;%1&quot; is a signed 32-bit parameter, range -2147483648 ~ 2147483647</translation>
    </message>
    <message>
        <source>「%1」必须是非负数</source>
        <translation>&quot;%1&quot; must not be negative</translation>
    </message>
    <message>
        <source>「%1」是 16 位参数，最大 65535</source>
        <translation>&quot;%1&quot; is a 16-bit parameter, max 65535</translation>
    </message>
    <message>
        <source>「%1」小于下限 %2</source>
        <translation>&quot;%1&quot; is below the lower limit %2</translation>
    </message>
    <message>
        <source>「%1」不能小于 %2</source>
        <translation>&quot;%1&quot; must not be less than %2</translation>
    </message>
    <message>
        <source>「%1」大于上限 %2</source>
        <translation>&quot;%1&quot; is above the upper limit %2</translation>
    </message>
    <message>
        <source>「%1」不能大于 %2</source>
        <translation>&quot;%1&quot; must not be greater than %2</translation>
    </message>
    <message>
        <source>串口未打开，无法读取</source>
        <translation>Port not open, cannot read</translation>
    </message>
    <message>
        <source>曲线正在采集，请先点「停止采集」再读取全部参数</source>
        <translation>Sampling is running; click &quot;Stop sampling&quot; before reading all parameters</translation>
    </message>
    <message>
        <source>正在批量写入参数，请等写完再读取</source>
        <translation>A batch write is running; read when it is done</translation>
    </message>
    <message>
        <source>已发送，等待响应…</source>
        <translation>Sent, waiting for the reply…</translation>
    </message>
    <message>
        <source>读取成功 %1，共 %2 个寄存器</source>
        <translation>Read OK %1, %2 registers</translation>
    </message>
    <message>
        <source>参数读取成功（起始 %1，%2 个）</source>
        <translation>Parameters read (start %1, %2 registers)</translation>
    </message>
    <message>
        <source>产品配置加载失败，界面可能不完整</source>
        <translation>Product file failed to load; the window may be incomplete</translation>
    </message>
    <message>
        <source>加载产品配置失败（%1）：%2</source>
        <translation>Failed to load the product file (%1): %2</translation>
    </message>
    <message>
        <source>内置产品配置也加载失败：%1</source>
        <translation>The built-in product file failed to load too: %1</translation>
    </message>
    <message>
        <source>已退回内置产品配置</source>
        <translation>Fell back to the built-in product file</translation>
    </message>
    <message>
        <source>产品：%1（%2 个字段，共 %3 个寄存器）</source>
        <translation>Product: %1 (%2 fields, %3 registers)</translation>
    </message>
    <message>
        <source>已切换产品：%1（%2）</source>
        <translation>Switched product: %1 (%2)</translation>
    </message>
    <message>
        <source>（未找到产品配置）</source>
        <translation>(no product files found)</translation>
    </message>
    <message>
        <source>请先关闭串口再重新加载产品配置</source>
        <translation>Close the port before reloading the product files</translation>
    </message>
    <message>
        <source>切换产品</source>
        <translation>Switch product</translation>
    </message>
    <message>
        <source>请先关闭串口再切换产品。</source>
        <translation>Close the port before switching products.</translation>
    </message>
    <message>
        <source>串口掉线，正在重连 %1 …</source>
        <translation>Port lost, reconnecting %1 …</translation>
    </message>
    <message>
        <source>已断开</source>
        <translation>Disconnected</translation>
    </message>
    <message>
        <source>串口掉线，正在自动重连 %1 …（插回 USB-485 后会自动接上）</source>
        <translation>Port lost, reconnecting %1 automatically … (reconnects once the USB-485 adapter is back)</translation>
    </message>
    <message>
        <source>已自动重连 %1（%2 8N1）</source>
        <translation>Reconnected %1 (%2 8N1)</translation>
    </message>
    <message>
        <source>设备已恢复应答</source>
        <translation>Device answers again</translation>
    </message>
    <message>
        <source>设备 8 秒无应答，判定离线</source>
        <translation>No reply from the device for 8 s, considered offline</translation>
    </message>
    <message>
        <source>未发现串口 —— 请确认 USB-485 已插好并装好驱动</source>
        <translation>No serial ports found — check that the USB-485 adapter is plugged in and its driver installed</translation>
    </message>
    <message>
        <source>发现 %1 个串口，等待打开</source>
        <translation>%1 port(s) found, ready to open</translation>
    </message>
    <message>
        <source>没有可用串口，请先刷新列表</source>
        <translation>No port available; refresh the list first</translation>
    </message>
    <message>
        <source>打开 %1 成功（%2 8N1，从机地址 %3）</source>
        <translation>Opened %1 (%2 8N1, slave address %3)</translation>
    </message>
    <message>
        <source>串口已关闭</source>
        <translation>Port closed</translation>
    </message>
    <message>
        <source>从机地址范围应在 %1~%2 之间</source>
        <translation>Slave addresses must be within %1~%2</translation>
    </message>
    <message>
        <source>起始地址 %1 大于结束地址 %2</source>
        <translation>First address %1 is greater than last address %2</translation>
    </message>
    <message>
        <source>约 %1 秒</source>
        <translation>about %1 s</translation>
    </message>
    <message>
        <source>约 %1 分 %2 秒</source>
        <translation>about %1 min %2 s</translation>
    </message>
    <message>
        <source>展开或收起事件列表（出错的事件显示为红色）</source>
        <translation>Show or hide the event list (errors in red)</translation>
    </message>
    <message>
        <source>事件</source>
        <translation>Events</translation>
    </message>
    <message>
        <source>清空事件</source>
        <translation>Clear events</translation>
    </message>
    <message>
        <source>CSV 记录和日志文件保存在：%1</source>
        <translation>CSV recordings and log files are saved in: %1</translation>
    </message>
    <message>
        <source>&lt;h3&gt;澄岳仪表 Korvu&lt;/h3&gt;&lt;p&gt;&lt;b&gt;%1-V%2&lt;/b&gt;&lt;/p&gt;&lt;p&gt;当前产品：%3&lt;br&gt;寄存器数量：%4&lt;br&gt;通信协议：Modbus RTU&lt;br&gt;Qt %5&lt;/p&gt;&lt;p&gt;日志目录：%6&lt;/p&gt;</source>
        <translation>&lt;h3&gt;Korvu Instruments&lt;/h3&gt;&lt;p&gt;&lt;b&gt;%1-V%2&lt;/b&gt;&lt;/p&gt;&lt;p&gt;Product: %3&lt;br&gt;Registers: %4&lt;br&gt;Protocol: Modbus RTU&lt;br&gt;Qt %5&lt;/p&gt;&lt;p&gt;Log folder: %6&lt;/p&gt;</translation>
    </message>
    <message>
        <source>快速保存已中止：写入 %1 失败（%2），文件中保留了 %3 行</source>
        <translation>Quick log stopped: writing %1 failed (%2); the file keeps %3 lines</translation>
    </message>
    <message>
        <source>CSV 记录已中止：写入 %1 失败（%2），文件中保留了 %3 行数据</source>
        <translation>CSV recording stopped: writing %1 failed (%2); the file keeps %3 data rows</translation>
    </message>
    <message>
        <source>通信中断前的最后读数，收到新数据后恢复</source>
        <translation>Last reading before the link was lost; updates again when new data arrives</translation>
    </message>
    <message>
        <source>功能码 %1，请求的是 %2</source>
        <translation>function %1, request was %2</translation>
    </message>
    <message>
        <source>%1 个字节的数据，请求的是 %2 个寄存器</source>
        <translation>%1 data bytes, request was for %2 registers</translation>
    </message>
    <message>
        <source>%1 个字节，应答应为 8 个字节</source>
        <translation>%1 bytes, the reply should be 8 bytes</translation>
    </message>
    <message>
        <source>回显 %1 %2，请求的是 %3 %4</source>
        <translation>echo %1 %2, request was %3 %4</translation>
    </message>
    <message>
        <source>正在读取全部参数，请等读完再写入</source>
        <translation>Reading all parameters; write when the read is done</translation>
    </message>
    <message>
        <source>设备仍在原地址 %1 应答，继续使用从机地址 %1</source>
        <translation>The device still answers at the old address %1; slave address %1 stays in use</translation>
    </message>
    <message>
        <source>写入「%1」被设备拒绝：%2（0x%3）</source>
        <translation>Writing &quot;%1&quot; refused by the device: %2 (0x%3)</translation>
    </message>
    <message>
        <source>回读「%1」失败：%2（0x%3）</source>
        <translation>Reading back &quot;%1&quot; failed: %2 (0x%3)</translation>
    </message>
    <message>
        <source>新从机地址 %1 没有应答，改用原地址 %2 回读</source>
        <translation>No reply at the new slave address %1; reading back at the old address %2</translation>
    </message>
    <message>
        <source>继续使用从机地址 %1</source>
        <translation>Slave address %1 stays in use</translation>
    </message>
    <message>
        <source>正在批量写入参数，请等写完再改值</source>
        <translation>A batch write is running; edit when it is done</translation>
    </message>
    <message>
        <source>设备没有应答探测请求，判定离线</source>
        <translation>No reply to the probe request; device considered offline</translation>
    </message>
    <message>
        <source>找不到这个串口：USB-485 可能已拔出，或串口名写错了；插好后点「刷新」，或检查输入的路径</source>
        <translation>Port not found: the USB-485 adapter may be unplugged or the name mistyped; plug it in and click &quot;Refresh&quot;, or check the typed path</translation>
    </message>
    <message>
        <source>当前用户没有读写这个串口的权限：执行 sudo usermod -aG dialout $USER 后注销并重新登录，或为该设备添加 udev 规则（如 KERNEL==&quot;ttyUSB[0-9]*&quot;, TAG+=&quot;uaccess&quot;）</source>
        <translation>No permission to use this port: run sudo usermod -aG dialout $USER, then log out and in again, or add a udev rule for the device (e.g. KERNEL==&quot;ttyUSB[0-9]*&quot;, TAG+=&quot;uaccess&quot;)</translation>
    </message>
    <message>
        <source>串口正被其他程序占用（串口助手、另一个上位机等）：关掉它后再打开</source>
        <translation>The port is in use by another program (serial terminal, another host program, ...): close it, then open again</translation>
    </message>
    <message>
        <source>打开 %1 失败：%2</source>
        <translation>Cannot open %1: %2</translation>
    </message>
    <message>
        <source>缺少主机名或 IP 地址（应写成 tcp://主机:端口）</source>
        <translation>Host name or IP address missing (write tcp://HOST:PORT)</translation>
    </message>
    <message>
        <source>IPv6 地址无效：%1</source>
        <translation>Invalid IPv6 address: %1</translation>
    </message>
    <message>
        <source>IPv6 地址应写在方括号内（tcp://[地址]:端口）</source>
        <translation>Write an IPv6 address in brackets (tcp://[ADDRESS]:PORT)</translation>
    </message>
    <message>
        <source>IP 地址无效：%1</source>
        <translation>Invalid IP address: %1</translation>
    </message>
    <message>
        <source>主机名中有非法字符“%1”：%2</source>
        <translation>Invalid character &quot;%1&quot; in host name: %2</translation>
    </message>
    <message>
        <source>缺少端口号（应写成 tcp://主机:端口）</source>
        <translation>Port number missing (write tcp://HOST:PORT)</translation>
    </message>
    <message>
        <source>端口号应为 1–65535 的整数：%1</source>
        <translation>The port number must be an integer from 1 to 65535: %1</translation>
    </message>
    <message>
        <source>网络端口应写成 tcp://主机:端口</source>
        <translation>Write a network port as tcp://HOST:PORT</translation>
    </message>
    <message>
        <source>IPv6 地址缺少右方括号“]”</source>
        <translation>IPv6 address lacks the closing bracket &quot;]&quot;</translation>
    </message>
    <message>
        <source>波特率已写入 %1（回读无响应，设备应已切到新速率）</source>
        <translation>Baud rate %1 written (no reply to the read-back: the device should be on the new rate)</translation>
    </message>
    <message>
        <source>设备波特率已改为 %1：网络串口服务器的串口侧不会跟着改，请在服务器上另行设为 %1</source>
        <translation>Device baud rate changed to %1: the network serial server&apos;s serial side does not follow, set it to %1 on the server</translation>
    </message>
    <message>
        <source>找不到产品「%1」（既不是文件，也不在产品目录中）</source>
        <translation>Product &quot;%1&quot; not found (neither a file nor in the product catalogue)</translation>
    </message>
    <message>
        <source>网络连接断开，正在重连 %1 …</source>
        <translation>Network link lost, reconnecting %1 …</translation>
    </message>
    <message>
        <source>已连接 %1</source>
        <translation>Connected %1</translation>
    </message>
    <message>
        <source>已连接 %1 · 正在等待设备应答…</source>
        <translation>Connected %1 · waiting for the device…</translation>
    </message>
    <message>
        <source>已连接 %1 · 设备在线</source>
        <translation>Connected %1 · device online</translation>
    </message>
    <message>
        <source>已连接 %1 · 设备离线（查服务器的串口设置、A/B 线、地址）</source>
        <translation>Connected %1 · device offline (check the server&apos;s serial settings, A/B wires, address)</translation>
    </message>
    <message>
        <source>已连接 %1 · 设备离线（查 A/B 线、地址、波特率）</source>
        <translation>Connected %1 · device offline (check A/B wires, address, baud rate)</translation>
    </message>
    <message>
        <source>网络连接断开，正在自动重连 %1 …（网络串口服务器恢复后会自动接上）</source>
        <translation>Network link lost, reconnecting %1 automatically … (reconnects once the network serial server is back)</translation>
    </message>
    <message>
        <source>已自动重连 %1</source>
        <translation>Reconnected %1</translation>
    </message>
    <message>
        <source>网络串口服务器的波特率在服务器上设置，这里不起作用</source>
        <translation>A network serial server&apos;s baud rate is set on the server; this box has no effect</translation>
    </message>
    <message>
        <source>正在连接…</source>
        <translation>Connecting…</translation>
    </message>
    <message>
        <source>打开 %1 成功（网络串口服务器，从机地址 %2）</source>
        <translation>Opened %1 (network serial server, slave address %2)</translation>
    </message>
    <message>
        <source>工具(&amp;T)</source>
        <translation>&amp;Tools</translation>
    </message>
    <message>
        <source>设备搜索…</source>
        <translation>Device search…</translation>
    </message>
    <message>
        <source>Δt %1 s  Δ%2</source>
        <translation>Δt %1 s  Δ%2</translation>
    </message>
    <message>
        <source>采集已暂停，准备发送命令（发完自动续采）</source>
        <translation>Sampling paused for the command (resumes afterwards)</translation>
    </message>
    <message>
        <source>采集已暂停，正在发送命令（发完自动续采）</source>
        <translation>Sampling paused, sending the command (resumes afterwards)</translation>
    </message>
    <message>
        <source>发送命令中…</source>
        <translation>Sending…</translation>
    </message>
    <message>
        <source>正在发送命令，请等设备应答后再写入参数</source>
        <translation>A command is being sent; wait for the device&apos;s answer, then write the parameters</translation>
    </message>
    <message>
        <source> …（共 %1 字节）</source>
        <translation> … (%1 bytes in all)</translation>
    </message>
    <message>
        <source>发送方式</source>
        <translation>How to send</translation>
    </message>
    <message>
        <source>发送框里是 HEX 字节，但没有勾选「HEX 发送」。要怎么发送？</source>
        <translation>The send box holds HEX bytes, but “Send as HEX” is not ticked. How should they be sent?</translation>
    </message>
    <message>
        <source>按 HEX 发送会勾选「HEX 发送」。记住的选择在手动切换「HEX 发送」后失效。</source>
        <translation>“As HEX” ticks “Send as HEX”. A remembered choice is forgotten once “Send as HEX” is switched by hand.</translation>
    </message>
    <message>
        <source>按 HEX 发送</source>
        <translation>As HEX</translation>
    </message>
    <message>
        <source>按文本发送</source>
        <translation>As text</translation>
    </message>
    <message>
        <source>「%1」回读不一致（写入 %2，设备实际 %3）</source>
        <translation>&quot;%1&quot; read back differs (wrote %2, device holds %3)</translation>
    </message>
    <message>
        <source>「%1」的值读自之前连接的设备，请先「读取全部参数」或改值再写入</source>
        <translation>The value of &quot;%1&quot; was read from the device connected before: click &quot;Read all&quot; or edit it before writing</translation>
    </message>
    <message>
        <source>「%1」上次写入 %2 未生效，设备实际 %3；改值后再点「写入参数」</source>
        <translation>The last write of %2 to &quot;%1&quot; did not hold, the device keeps %3; edit the value, then click &quot;Write&quot;</translation>
    </message>
    <message>
        <source>「%1」写入 %2 未生效，设备实际 %3</source>
        <translation>&quot;%1&quot;: %2 written, the device keeps %3</translation>
    </message>
    <message>
        <source>%1；%2</source>
        <translation>%1; %2</translation>
    </message>
    <message>
        <source>正在切换到波特率 %1，重新打开串口…</source>
        <translation>Switching to %1 baud, reopening the port…</translation>
    </message>
    <message>
        <source>表中灰色的值读自之前连接的设备，不是 %1 从机 %2 的值；点「读取全部参数」刷新</source>
        <translation>The grey values were read from the device connected before, not from slave %2 on %1; click &quot;Read all&quot; to refresh</translation>
    </message>
    <message>
        <source>正在按 %2 重新打开 %1 …</source>
        <translation>Reopening %1 at %2 baud …</translation>
    </message>
    <message>
        <source>停止采集</source>
        <comment>event: sampling has ended</comment>
        <translation>Sampling stopped</translation>
    </message>
    <message>
        <source>不是普通文件（可能是管道、设备或文件夹）</source>
        <translation>not a regular file (perhaps a pipe, a device or a folder)</translation>
    </message>
    <message>
        <source>%1；原有文件保持不变</source>
        <translation>%1; the existing file was left unchanged</translation>
    </message>
    <message>
        <source>界面语言已切换；已记下的日志保持原来的语言</source>
        <translation>Language switched; older log lines unchanged</translation>
    </message>
    <message>
        <source>记住选择，不再询问</source>
        <translation>Remember the choice, do not ask again</translation>
    </message>
    <message>
        <source>已按 %2 8N1 重新打开 %1</source>
        <translation>Reopened %1 at %2 8N1</translation>
    </message>
    <message>
        <source>%1，共 %2 字节，只列出前 %3 个</source>
        <translation>%1, %2 bytes, only the first %3 listed</translation>
    </message>
    <message>
        <source>另有 %1 次丢弃（共 %2 字节）未逐条列出：线路上的杂乱数据太多</source>
        <translation>%1 more discards (%2 bytes) not listed one by one: too much noise on the line</translation>
    </message>
    <message>
        <source>找不到这个串口：USB-485 可能已拔出，或串口名写错了；插好后再试，用 lmv-cli ports 列出串口，或检查给出的路径</source>
        <translation>Port not found: the USB-485 adapter may be unplugged or the name mistyped; plug it in and try again, list the ports with lmv-cli ports, or check the path given</translation>
    </message>
    <message>
        <source>写入「%1」超时：%2 ms 内没有收到设备确认或回读</source>
        <translation>Writing &quot;%1&quot; timed out: no confirmation or read-back within %2 ms</translation>
    </message>
    <message>
        <source>设备正忙：上一个请求还在等待应答，请稍后再发命令</source>
        <translation>Device busy: the last request still awaits its reply; send the command again shortly</translation>
    </message>
    <message>
        <source>文件变短了，不再跟随：%1</source>
        <translation>The file got shorter; no longer following: %1</translation>
    </message>
    <message>
        <source>无法识别 %1 行</source>
        <translation>%1 unreadable</translation>
    </message>
    <message>
        <source>过长 %1 行</source>
        <translation>%1 too long</translation>
    </message>
    <message>
        <source>时间倒退 %1 行</source>
        <translation>%1 going back in time</translation>
    </message>
    <message>
        <source>末行不完整 %1 行</source>
        <translation>%1 incomplete last line</translation>
    </message>
    <message>
        <source>跳过 %1 行（第 %2 行）：%3</source>
        <translation>Skipped %1 line(s) (line %2): %3</translation>
    </message>
    <message>
        <source>文件过大，只读取了前 %1 个采样</source>
        <translation>File too large; only the first %1 samples were read</translation>
    </message>
    <message>
        <source>从机 %1 恢复应答</source>
        <translation>Slave %1 answers again</translation>
    </message>
    <message>
        <source>从机 %1 连续两次无应答，改为每秒询问一次</source>
        <translation>Slave %1 did not answer twice in a row; now asked once a second</translation>
    </message>
    <message>
        <source>从机 %1：%2</source>
        <translation>Slave %1: %2</translation>
    </message>
</context>
<context>
    <name>ModbusRtu</name>
    <message>
        <source>未知功能码 0x%1</source>
        <translation>unknown function code 0x%1</translation>
    </message>
    <message>
        <source>CRC 校验失败</source>
        <translation>CRC check failed</translation>
    </message>
    <message>
        <source>从机地址不匹配（期望 %1，收到 %2）</source>
        <translation>slave address mismatch (expected %1, got %2)</translation>
    </message>
    <message>
        <source>没有等待中的请求</source>
        <translation>no request outstanding</translation>
    </message>
    <message>
        <source>应答与请求不符（%1）</source>
        <translation>reply does not match the request (%1)</translation>
    </message>
</context>
<context>
    <name>NetworkLink</name>
    <message>
        <source>连接超时（%1 毫秒内未连上）</source>
        <translation>Connection timed out (not connected within %1 ms)</translation>
    </message>
    <message>
        <source>对方关闭了连接</source>
        <translation>The remote side closed the connection</translation>
    </message>
    <message>
        <source>对方拒绝连接（串口服务器未开启，或端口号不对）</source>
        <translation>Connection refused (serial server not running, or wrong port number)</translation>
    </message>
    <message>
        <source>找不到主机 %1</source>
        <translation>Host not found: %1</translation>
    </message>
    <message>
        <source>网络不通：%1</source>
        <translation>Network unreachable: %1</translation>
    </message>
</context>
<context>
    <name>ParamBackupPanel</name>
    <message>
        <source>CSV 表格 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>导出参数…</source>
        <translation>Export parameters…</translation>
    </message>
    <message>
        <source>把最近一次从设备读到的参数保存为 JSON（可再导入）或 CSV 表格</source>
        <translation>Save the parameters last read from the device as JSON (can be imported again) or as a CSV table</translation>
    </message>
    <message>
        <source>导入参数…</source>
        <translation>Import parameters…</translation>
    </message>
    <message>
        <source>把 JSON 参数文件填入参数表（标记为已修改），再点「写入参数」下发</source>
        <translation>Fill the parameter table from a JSON file (marked as changed), then click &quot;Write&quot; to send it</translation>
    </message>
    <message>
        <source>还没有从设备读到参数，请先点「读取全部参数」再导出</source>
        <translation>No parameters read from the device yet: click &quot;Read all&quot; before exporting</translation>
    </message>
    <message>
        <source>导出参数</source>
        <translation>Export parameters</translation>
    </message>
    <message>
        <source>JSON 参数文件 (*.json)</source>
        <translation>JSON parameter files (*.json)</translation>
    </message>
    <message>
        <source>参数已导出：%1</source>
        <translation>Parameters exported: %1</translation>
    </message>
    <message>
        <source>正在批量写入参数，请等写完再导入</source>
        <translation>A batch write is running; import when it is done</translation>
    </message>
    <message>
        <source>导入参数</source>
        <translation>Import parameters</translation>
    </message>
    <message>
        <source>导入时跳过 %1</source>
        <translation>Skipped on import: %1</translation>
    </message>
    <message>
        <source>已从 %1 导入 %2 个参数，跳过 %3 个；点「写入参数」下发到设备</source>
        <translation>Imported %2 parameters from %1, skipped %3; click &quot;Write&quot; to send them to the device</translation>
    </message>
    <message>
        <source>参数表里的值读自之前连接的设备，不是当前设备的；请先点「读取全部参数」再导出</source>
        <translation>The table holds the values of the device connected before, not of this one: click &quot;Read all&quot; before exporting</translation>
    </message>
    <message>
        <source>注意：表中灰色的值读自之前连接的设备，不是当前设备的值；只有导入的参数会写入</source>
        <translation>Note: the grey values in the table were read from the device connected before, not from this one; only the imported parameters will be written</translation>
    </message>
</context>
<context>
    <name>ParamImportDialog</name>
    <message>
        <source>导入参数</source>
        <translation>Import parameters</translation>
    </message>
    <message>
        <source>同时导入从机地址</source>
        <translation>Also import the slave address</translation>
    </message>
    <message>
        <source>同时导入波特率</source>
        <translation>Also import the baud rate</translation>
    </message>
    <message>
        <source>一份参数写到多台设备时请勿勾选，否则它们地址或速率相同</source>
        <translation>Leave unchecked when one backup goes to several devices, or they all get the same address or rate</translation>
    </message>
    <message>
        <source>填入表格</source>
        <translation>Fill table</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>不导入的参数：</source>
        <translation>Parameters not imported:</translation>
    </message>
    <message>
        <source>文件：%1
保存时间：%2，固件版本：%3
将填入 %4 个参数，跳过 %5 个</source>
        <translation>File: %1
Saved: %2, firmware version: %3
%4 parameters to fill in, %5 skipped</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>ParamTable</name>
    <message>
        <source>参数</source>
        <translation>Parameter</translation>
    </message>
    <message>
        <source>值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>单位/说明</source>
        <translation>Unit / note</translation>
    </message>
    <message>
        <source>寄存器</source>
        <translation>Register</translation>
    </message>
    <message>
        <source>权限</source>
        <translation>Access</translation>
    </message>
    <message>
        <source>读写</source>
        <translation>RW</translation>
    </message>
    <message>
        <source>只读</source>
        <translation>RO</translation>
    </message>
    <message>
        <source>双击改值，然后点「写入参数」一次性下发</source>
        <translation>Double-click to edit, then click &quot;Write&quot; to send all changes</translation>
    </message>
    <message>
        <source>双击从下拉列表选择，然后点「写入参数」下发</source>
        <translation>Double-click to choose from the list, then click &quot;Write&quot;</translation>
    </message>
    <message>
        <source>双击填小数，写入时自动 ×%1 后下发</source>
        <translation>Double-click to enter a decimal; it is sent ×%1</translation>
    </message>
    <message>
        <source>写入 %1 未生效：设备回读为 %2，这里显示的是设备的值</source>
        <translation>Writing %1 did not hold: the device read back %2, shown here</translation>
    </message>
    <message>
        <source>这个值读自之前连接的设备，不是当前设备的值；点「读取全部参数」刷新</source>
        <translation>This value was read from the device connected before, not from this one; click &quot;Read all&quot; to refresh</translation>
    </message>
</context>
<context>
    <name>PortOpening</name>
    <message>
        <source>打开 %1 失败：连接超时</source>
        <translation>Cannot open %1: connection timed out</translation>
    </message>
</context>
<context>
    <name>ProductConfig</name>
    <message>
        <source>fields[%1] 缺少 id 或 name</source>
        <translation>fields[%1] lacks id or name</translation>
    </message>
    <message>
        <source>fields[%1] (%2) 的 address=%3 超出 0~%4</source>
        <translation>fields[%1] (%2): address=%3 is outside 0~%4</translation>
    </message>
    <message>
        <source>fields[%1] (%2) 的 words 只能是 1 或 2</source>
        <translation>fields[%1] (%2): words must be 1 or 2</translation>
    </message>
    <message>
        <source>fields[%1] (%2) 结束地址超出 registersTotal</source>
        <translation>fields[%1] (%2): ends beyond registersTotal</translation>
    </message>
    <message>
        <source>fields[%1] (%2) 的 scale 不能为 0</source>
        <translation>fields[%1] (%2): scale must not be 0</translation>
    </message>
    <message>
        <source>fields[%1] (%2) 的 decimals 应在 0~6</source>
        <translation>fields[%1] (%2): decimals must be within 0~6</translation>
    </message>
    <message>
        <source>commands[%1] 名字或 address 不合法</source>
        <translation>commands[%1]: invalid name or address</translation>
    </message>
    <message>
        <source>无法打开 %1：%2</source>
        <translation>Cannot open %1: %2</translation>
    </message>
    <message>
        <source>JSON 语法错误（第 %1 字节）：%2</source>
        <translation>JSON syntax error (byte %1): %2</translation>
    </message>
    <message>
        <source>根节点必须是 JSON 对象</source>
        <translation>The root must be a JSON object</translation>
    </message>
    <message>
        <source>缺少 id 字段</source>
        <translation>Missing id</translation>
    </message>
    <message>
        <source>protocol.registersTotal 必须大于 0</source>
        <translation>protocol.registersTotal must be greater than 0</translation>
    </message>
    <message>
        <source>fields 不能为空</source>
        <translation>fields must not be empty</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>protocol.registersTotal 不能大于 65535</source>
        <translation>protocol.registersTotal must not exceed 65535</translation>
    </message>
    <message>
        <source>fields 不能多于 1000 个（有 %1 个）</source>
        <translation>fields may hold at most 1000 entries (%1 given)</translation>
    </message>
    <message>
        <source>产品文件过大（%1 字节），最多 1 MiB</source>
        <translation>Product file too large (%1 bytes); the limit is 1 MiB</translation>
    </message>
    <message>
        <source>%1 的 %2</source>
        <translation>%2 of %1</translation>
    </message>
    <message>
        <source>%1 应在 %2~%3，文件中是 %4</source>
        <translation>%1 must be from %2 to %3; the file has %4</translation>
    </message>
    <message>
        <source>%1 应为字符串，文件中是 %2</source>
        <translation>%1 must be a string; the file has %2</translation>
    </message>
    <message>
        <source>%1 含有 NUL 字符</source>
        <translation>%1 contains a NUL character</translation>
    </message>
    <message>
        <source>%1 应为 true 或 false，文件中是 %2</source>
        <translation>%1 must be true or false; the file has %2</translation>
    </message>
    <message>
        <source>%1 应为数字，文件中是 %2</source>
        <translation>%1 must be a number; the file has %2</translation>
    </message>
    <message>
        <source>%1 应为整数，文件中是 %2</source>
        <translation>%1 must be a whole number; the file has %2</translation>
    </message>
    <message>
        <source>%1 应为 JSON 对象，文件中是 %2</source>
        <translation>%1 must be a JSON object; the file has %2</translation>
    </message>
    <message>
        <source>%1 应为数组，文件中是 %2</source>
        <translation>%1 must be an array; the file has %2</translation>
    </message>
    <message>
        <source>键 %1 重复出现</source>
        <translation>Key %1 appears more than once</translation>
    </message>
    <message>
        <source>%1 含有未转义的控制字符（如 NUL）</source>
        <translation>%1 contains an unescaped control character (such as NUL)</translation>
    </message>
    <message>
        <source>protocol.defaultBaud 应为支持的波特率之一（%1），文件中是 %2</source>
        <translation>protocol.defaultBaud must be one of the supported rates (%1); the file has %2</translation>
    </message>
</context>
<context>
    <name>RecordingPlot</name>
    <message>
        <source>标记 A：%1  %2；右键单击设置标记 B</source>
        <translation>Marker A: %1  %2; right-click to set marker B</translation>
    </message>
</context>
<context>
    <name>RecordingViewer</name>
    <message>
        <source>打开记录</source>
        <translation>Open recording</translation>
    </message>
    <message>
        <source>CSV 记录 (*.csv);;所有文件 (*)</source>
        <translation>CSV recordings (*.csv);;All files (*)</translation>
    </message>
    <message>
        <source>关闭这个文件</source>
        <translation>Close this file</translation>
    </message>
    <message>
        <source>无法读取：%1</source>
        <translation>Cannot read: %1</translation>
    </message>
    <message>
        <source>已取消读取</source>
        <translation>Reading cancelled</translation>
    </message>
    <message>
        <source>%1 个采样 · %2</source>
        <translation>%1 samples · %2</translation>
    </message>
    <message>
        <source>（正在记录，跟随新采样）</source>
        <translation> (being recorded, following new samples)</translation>
    </message>
    <message>
        <source>文件中没有可显示的采样</source>
        <translation>The file holds no samples to show</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>正在读取…</source>
        <translation>Reading…</translation>
    </message>
    <message>
        <source>图中没有采样</source>
        <translation>No samples in view</translation>
    </message>
    <message>
        <source>图中 %1 个采样&#x3000;最小 %2&#x3000;最大 %3&#x3000;平均 %4&#x3000;标准差 %5&#x3000;峰峰值 %6 %7</source>
        <translation>n=%1  min %2  max %3  mean %4  SD %5  p-p %6 %7</translation>
    </message>
    <message>
        <source>已导出：%1</source>
        <translation>Exported: %1</translation>
    </message>
    <message>
        <source>导出失败：%1</source>
        <translation>Export failed: %1</translation>
    </message>
    <message>
        <source>导出图片</source>
        <translation>Export image</translation>
    </message>
    <message>
        <source>PNG 图片 (*.png)</source>
        <translation>PNG images (*.png)</translation>
    </message>
    <message>
        <source>导出数据</source>
        <translation>Export data</translation>
    </message>
    <message>
        <source>CSV 表格 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>记录查看器</source>
        <translation>Recording viewer</translation>
    </message>
    <message>
        <source>打开记录…</source>
        <translation>Open recording…</translation>
    </message>
    <message>
        <source>按时钟时间对齐</source>
        <translation>Align by clock time</translation>
    </message>
    <message>
        <source>按开始时间对齐</source>
        <translation>Align by start</translation>
    </message>
    <message>
        <source>显示全部</source>
        <translation>Show all</translation>
    </message>
    <message>
        <source>滚轮缩放，左键拖动平移，双击显示全部；右键设置标记 A/B，在图外右键清除</source>
        <translation>Wheel zooms, left drag pans, double-click shows all; right-click sets markers A/B, right-click beside the plot clears them</translation>
    </message>
    <message>
        <source>导出图片…</source>
        <translation>Export image…</translation>
    </message>
    <message>
        <source>把图中所见保存为 PNG 图片</source>
        <translation>Save what the plot shows as a PNG image</translation>
    </message>
    <message>
        <source>导出数据…</source>
        <translation>Export data…</translation>
    </message>
    <message>
        <source>把第一个文件在图中可见的采样保存为 CSV</source>
        <translation>Save the first file&apos;s samples in view as CSV</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>RecordingsMenu</name>
    <message>
        <source>打开记录…</source>
        <translation>Open recording…</translation>
    </message>
    <message>
        <source>最近的记录</source>
        <translation>Recent recordings</translation>
    </message>
    <message>
        <source>还没有 CSV 记录：开始采集后会记录到 %1</source>
        <translation>No CSV recording yet: sampling records to %1</translation>
    </message>
    <message>
        <source>打开记录</source>
        <translation>Open recording</translation>
    </message>
    <message>
        <source>CSV 记录 (*.csv);;所有文件 (*)</source>
        <translation>CSV recordings (*.csv);;All files (*)</translation>
    </message>
    <message>
        <source>清除列表</source>
        <translation>Clear list</translation>
    </message>
</context>
<context>
    <name>ReplyWaiter</name>
    <message>
        <source>连接已断开</source>
        <translation>Connection lost</translation>
    </message>
    <message>
        <source>设备返回异常：%1</source>
        <translation>Device exception: %1</translation>
    </message>
    <message>
        <source>%1 ms 内没有应答</source>
        <translation>No reply within %1 ms</translation>
    </message>
    <message>
        <source>%1 ms 内没有应答；%2</source>
        <translation>No reply within %1 ms; %2</translation>
    </message>
</context>
<context>
    <name>SensorList</name>
    <message>
        <source>输入从机地址（1–247）后按回车，把该传感器加入列表</source>
        <translation>Type a slave address (1–247) and press Enter to add that sensor to the list</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>移除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>实时值</source>
        <translation>Live value</translation>
    </message>
    <message>
        <source>同一总线上的多个传感器；列表为空时只采集从机地址上的一个传感器。选中一行，参数表就读写该传感器；双击名称可修改</source>
        <translation>Several sensors on one bus; with an empty list only the sensor at the slave address is sampled. Select a row to read and write that sensor&apos;s parameters; double-click a name to change it</translation>
    </message>
    <message>
        <source>从机地址应为 1–247</source>
        <translation>The slave address must be 1–247</translation>
    </message>
    <message>
        <source>从机 %1 已在列表中</source>
        <translation>Slave %1 is already in the list</translation>
    </message>
    <message>
        <source>最多 %1 个传感器</source>
        <translation>At most %1 sensors</translation>
    </message>
    <message>
        <source>已添加传感器：从机 %1</source>
        <translation>Sensor added: slave %1</translation>
    </message>
    <message>
        <source>已移除传感器：从机 %1</source>
        <translation>Sensor removed: slave %1</translation>
    </message>
    <message>
        <source>该传感器没有应答，每秒询问一次，应答后恢复</source>
        <translation>This sensor does not answer; it is asked once a second and comes back when it answers</translation>
    </message>
    <message>
        <source>通信中断前的最后读数，收到新数据后恢复</source>
        <translation>Last reading before the link was lost; updates again when new data arrives</translation>
    </message>
</context>
<context>
    <name>SerialPort</name>
    <message>
        <source>打开 %1 失败：%2</source>
        <translation>Cannot open %1: %2</translation>
    </message>
    <message>
        <source>串口未打开，无法发送</source>
        <translation>Port not open, cannot send</translation>
    </message>
    <message>
        <source>写入失败：%1</source>
        <translation>Write failed: %1</translation>
    </message>
    <message>
        <source>串口异常断开：%1</source>
        <translation>Port lost: %1</translation>
    </message>
    <message>
        <source>设备无响应或已断开</source>
        <translation>device not responding or disconnected</translation>
    </message>
    <message>
        <source>内容为空</source>
        <translation>nothing to send</translation>
    </message>
    <message>
        <source>HEX 字符数必须是偶数（2 个字符 = 1 个字节）</source>
        <translation>the number of HEX digits must be even (2 digits = 1 byte)</translation>
    </message>
    <message>
        <source>存在非法的十六进制字符：%1</source>
        <translation>invalid hex character: %1</translation>
    </message>
    <message>
        <source>网络连接异常断开：%1</source>
        <translation>Network connection lost: %1</translation>
    </message>
</context>
<context>
    <name>TrendChart</name>
    <message>
        <source>实测值</source>
        <translation>Measured value</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source> —— 手动查看中，双击图表恢复自动跟随</source>
        <translation> — manual view, double-click the chart to follow again</translation>
    </message>
    <message>
        <source>从机%1</source>
        <translation>Slave %1</translation>
    </message>
</context>
</TS>
