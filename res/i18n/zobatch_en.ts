<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="zh_CN">
  <context>
    <name>ZOBatchConfiguration</name>
    <message>
      <location filename="../../app/velmora.cpp" />
      <source>已打开</source>
      <translation>Already running</translation>
    </message>
    <message>
      <location filename="../../app/velmora.cpp" />
      <source>提示</source>
      <translation>Notice</translation>
    </message>
    <message>
      <location filename="../../app/velmoracredentials.cpp" />
      <source>读取IP地址错误</source>
      <translation>Cannot read the IP address</translation>
    </message>
    <message>
      <location filename="../../app/velmoracredentials.cpp" />
      <source>请输入设备用户名</source>
      <translation>Enter the devices' user name</translation>
    </message>
    <message>
      <location filename="../../app/velmoracredentials.cpp" />
      <source>用户名过长</source>
      <translation>The user name is too long</translation>
    </message>
    <message>
      <location filename="../../app/velmoracredentials.cpp" />
      <source>请输入设备密码</source>
      <translation>Enter the devices' password</translation>
    </message>
    <message>
      <location filename="../../app/velmoracredentials.cpp" />
      <source>密码过长</source>
      <translation>The password is too long</translation>
    </message>
    <message>
      <location filename="../../app/velmoraops.cpp" />
      <source>已改为自动获取地址的设备请刷新以显示新地址</source>
      <translation>Devices switched to DHCP show their new address after a refresh</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>设备批量配置工具_V1.1.1.230518</source>
      <translation>Device Batch Configuration Tool_V1.1.1.230518</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>公共信息</source>
      <translation>Common settings</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>默认用户名</source>
      <translation>Default user</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>默认密码</source>
      <translation>Default password</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>查看</source>
      <translation>Show</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>本机地址</source>
      <translation>Local address</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>筛选信息</source>
      <translation>Filter</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>SN号</source>
      <translation>SN</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>设备型号</source>
      <translation>Model</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>软件版本</source>
      <translation>Software version</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>筛选</source>
      <translation>Filter</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>重置</source>
      <translation>Reset</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>批量操作</source>
      <translation>Batch operations</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>刷新</source>
      <translation>Refresh</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>恢复默认参数</source>
      <translation>Restore defaults</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>重启</source>
      <translation>Restart</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>修改IP</source>
      <translation>Change IP</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>升级</source>
      <translation>Upgrade</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>修改密码</source>
      <translation>Change password</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>配置导入</source>
      <translation>Import config</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>校时</source>
      <translation>Sync time</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>配置导出</source>
      <translation>Export config</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>加密</source>
      <translation>Encrypt</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>导出CSV</source>
      <translation>Export CSV</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>程序日志</source>
      <translation>Program log</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>按计划核对</source>
      <translation>Check against plan</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>已选 0 台</source>
      <translation>0 selected</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>设备列表</source>
      <translation>Device list</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>设备总数:0</source>
      <translation>Devices: 0</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>全选</source>
      <translation>Select all</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>勾选全部设备</source>
      <translation>Tick all devices</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>勾选筛选结果</source>
      <translation>Tick filter results</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>上一页</source>
      <translation>Previous page</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>下一页</source>
      <translation>Next page</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>打开今天的日志</source>
      <translation>Open today's log</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>打开日志文件夹</source>
      <translation>Open the log folder</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>设置文件 config.json</source>
      <translation>the settings file config.json</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>日志文件</source>
      <translation>the log file</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>当前文件夹无法写入%1，将不会保存：
%2</source>
      <translation>The current folder cannot hold %1; it will not be saved:
%2</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>和</source>
      <translation> and </translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>改用用户数据文件夹吗？设置和日志将保存在：
%1</source>
      <translation>Work in your data folder instead? The settings and the log will be kept in:
%1</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>无法使用用户数据文件夹%1：%2</source>
      <translation>Cannot use the data folder %1: %2</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>第 %1 页</source>
      <translation>Page %1</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>3秒内无设备应答</source>
      <translation>No device answered within 3 s</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>设备应答已结束</source>
      <translation>Device answers ended</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>今天的日志文件还没有写入：
%1</source>
      <translation>Today's log file has not been written yet:
%1</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>无法打开日志文件：
%1</source>
      <translation>Cannot open the log file:
%1</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>无法打开日志文件夹：
%1</source>
      <translation>Cannot open the log folder:
%1</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>设备总数:%1</source>
      <translation>Devices: %1</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>刷新设备列表</source>
      <translation>Refresh the device list</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>UDP端口%1已被其他程序占用，无法接收设备应答，请关闭占用该端口的程序后重试</source>
      <translation>UDP port %1 is held by another program, so device answers cannot be received. Close the program that holds the port and try again</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>正在接收设备应答…</source>
      <translation>Receiving device answers…</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>搜索请求发送失败</source>
      <translation>Sending the search request failed</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>上次 %1 台，本次 %2 台，%3 台未应答</source>
      <translation>Last time %1 devices, this time %2: %3 did not answer</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>有 %1 个应答未能接收，建议再次刷新</source>
      <translation>%1 answers could not be received; refresh again</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>设备列表已满（%1 台），其余设备未列出</source>
      <translation>The list is full (%1 devices); further devices are not listed</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>最后一页</source>
      <translation>Last page</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>第一页</source>
      <translation>First page</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>请输入搜索内容</source>
      <translation>Enter a search text</translation>
    </message>
    <message>
      <location filename="../../app/velmorawin.cpp" />
      <source>已选 %1 台</source>
      <translation>%1 selected</translation>
    </message>
    <message>
      <location filename="../../cli/batchoutput.cpp" />
      <source>错误码</source>
      <translation>error code </translation>
    </message>
    <message>
      <location filename="../../cli/batchoutput.h" />
      <source>未发现</source>
      <translation>Not found</translation>
    </message>
    <message>
      <location filename="../../cli/batchoutput.h" />
      <source>已停止</source>
      <translation>Stopped</translation>
    </message>
    <message>
      <location filename="../../cli/batchoutput.h" />
      <source>未开始</source>
      <translation>Not started</translation>
    </message>
    <message>
      <location filename="../../cli/commands/log.cpp" />
      <source>日志不完整</source>
      <translation>Log incomplete</translation>
    </message>
    <message>
      <location filename="../../cli/commands/params.cpp" />
      <source>写入失败</source>
      <translation>Write failed</translation>
    </message>
    <message>
      <location filename="../../cli/commands/params.cpp" />
      <source>错误</source>
      <translation>Error</translation>
    </message>
    <message>
      <location filename="../../inventory/deviceresult.cpp" />
      <source>成功</source>
      <translation>Success</translation>
    </message>
    <message>
      <location filename="../../inventory/deviceresult.cpp" />
      <source>用户名错误</source>
      <translation>Wrong user name</translation>
    </message>
    <message>
      <location filename="../../inventory/deviceresult.cpp" />
      <source>密码错误</source>
      <translation>Wrong password</translation>
    </message>
    <message>
      <location filename="../../inventory/deviceresult.cpp" />
      <source>不符合规范</source>
      <translation>Not valid</translation>
    </message>
    <message>
      <location filename="../../inventory/deviceresult.cpp" />
      <source>设备类型错误</source>
      <translation>Wrong device type</translation>
    </message>
    <message>
      <location filename="../../inventory/deviceresult.cpp" />
      <source>升级失败</source>
      <translation>Upgrade failed</translation>
    </message>
    <message>
      <location filename="../../inventory/deviceresult.cpp" />
      <source>格式错误</source>
      <translation>Format error</translation>
    </message>
    <message>
      <location filename="../../inventory/deviceresult.cpp" />
      <source>参数错误</source>
      <translation>Parameter error</translation>
    </message>
    <message>
      <location filename="../../inventory/exportwnd.cpp" />
      <source>保存路径:</source>
      <translation>Save to:</translation>
    </message>
    <message>
      <location filename="../../inventory/exportwnd.cpp" />
      <source>确定</source>
      <translation>OK</translation>
    </message>
    <message>
      <location filename="../../inventory/exportwnd.cpp" />
      <source>请选择一个文件夹：</source>
      <translation>Choose a folder:</translation>
    </message>
    <message>
      <location filename="../../inventory/exportwnd.cpp" />
      <source>请输入选择文件保存路径</source>
      <translation>Choose the folder to save the file in</translation>
    </message>
    <message>
      <location filename="../../inventory/listctrlex.cpp" />
      <source>编号</source>
      <translation>No.</translation>
    </message>
    <message>
      <location filename="../../inventory/listctrlex.cpp" />
      <source>端口号</source>
      <translation>Port</translation>
    </message>
    <message>
      <location filename="../../inventory/listctrlex.cpp" />
      <source>操作</source>
      <translation>Actions</translation>
    </message>
    <message>
      <location filename="../../inventory/listctrlex.cpp" />
      <source>状态</source>
      <translation>Status</translation>
    </message>
    <message>
      <location filename="../../inventory/listctrlex.cpp" />
      <source>设置</source>
      <translation>Settings</translation>
    </message>
    <message>
      <location filename="../../inventory/listctrlex.cpp" />
      <source>详情</source>
      <translation>Details</translation>
    </message>
    <message>
      <location filename="../../inventory/listctrlex.cpp" />
      <source>参数</source>
      <translation>Parameters</translation>
    </message>
    <message>
      <location filename="../../inventory/listctrlex.cpp" />
      <source>日志</source>
      <translation>Log</translation>
    </message>
    <message>
      <location filename="../../inventory/listctrlex.cpp" />
      <source>在线</source>
      <translation>Online</translation>
    </message>
    <message>
      <location filename="../../inventory/listctrlex.cpp" />
      <source>发送失败</source>
      <translation>Send failed</translation>
    </message>
    <message>
      <location filename="../../inventory/listctrlex.cpp" />
      <source>下载超时</source>
      <translation>Download timed out</translation>
    </message>
    <message>
      <location filename="../../operations/address.cpp" />
      <source>将把 %1 台设备设置为自动获取地址（DHCP）</source>
      <translation>Switch %1 device(s) to DHCP</translation>
    </message>
    <message>
      <location filename="../../operations/address.cpp" />
      <source>确认修改IP！</source>
      <translation>Change the IP addresses?</translation>
    </message>
    <message>
      <location filename="../../operations/address.cpp" />
      <source>将把 %1 台设备设置为 %2</source>
      <translation>%1 device will be set to %2</translation>
    </message>
    <message>
      <location filename="../../operations/address.cpp" />
      <source>将把 %1 台设备设置为 %2 – %3</source>
      <translation>%1 devices will be set to %2 – %3</translation>
    </message>
    <message>
      <location filename="../../operations/address.cpp" />
      <source>无</source>
      <translation>none</translation>
    </message>
    <message>
      <location filename="../../operations/address.cpp" />
      <source>子网掩码 %1，网关 %2</source>
      <translation>Netmask %1, gateway %2</translation>
    </message>
    <message>
      <location filename="../../operations/address.cpp" />
      <source>地址按设备在列表中的位置递增，未勾选行的地址空出不用</source>
      <translation>Addresses count up with the devices' places in the list; those of unticked rows stay unused.</translation>
    </message>
    <message>
      <location filename="../../operations/address.cpp" />
      <source>以下地址存在冲突：
%1
是否继续修改？</source>
      <translation>These addresses conflict:
%1
Change them anyway?</translation>
    </message>
    <message>
      <location filename="../../operations/address.cpp" />
      <source>以下地址设置不能使用，未发送任何修改：
%1</source>
      <translation>These address settings cannot be used; nothing was changed:
%1</translation>
    </message>
    <message>
      <location filename="../../operations/address.cpp" />
      <source>读取PC网络地址错误</source>
      <translation>Cannot read the PC's network address</translation>
    </message>
    <message>
      <location filename="../../operations/addressplan.cpp" />
      <source>受限广播地址</source>
      <translation>the limited broadcast address</translation>
    </message>
    <message>
      <location filename="../../operations/addressplan.cpp" />
      <source>本网络地址（0/8）</source>
      <translation>an address of network 0 (0/8)</translation>
    </message>
    <message>
      <location filename="../../operations/addressplan.cpp" />
      <source>回环地址</source>
      <translation>a loopback address</translation>
    </message>
    <message>
      <location filename="../../operations/addressplan.cpp" />
      <source>组播地址</source>
      <translation>a multicast address</translation>
    </message>
    <message>
      <location filename="../../operations/addressplan.cpp" />
      <source>保留地址（240/4）</source>
      <translation>a reserved address (240/4)</translation>
    </message>
    <message>
      <location filename="../../operations/addressplan.cpp" />
      <source>子网的网络地址</source>
      <translation>the subnet's network address</translation>
    </message>
    <message>
      <location filename="../../operations/addressplan.cpp" />
      <source>子网的广播地址</source>
      <translation>the subnet's broadcast address</translation>
    </message>
    <message>
      <location filename="../../operations/addressplan.cpp" />
      <source>设备%1：地址超出范围（%2加%3超过255），未发送任何修改</source>
      <translation>Device %1: address out of range (%2 plus %3 passes 255); nothing was sent</translation>
    </message>
    <message>
      <location filename="../../operations/addressplan.cpp" />
      <source>子网掩码%1无效</source>
      <translation>Subnet mask %1 is not valid</translation>
    </message>
    <message>
      <location filename="../../operations/addressplan.cpp" />
      <source>子网掩码%1过长，子网中没有可用的主机地址</source>
      <translation>Subnet mask %1 is too long: its subnet has no host addresses</translation>
    </message>
    <message>
      <location filename="../../operations/addressplan.cpp" />
      <source>设备%1：地址超出范围（%2加%3超过255）</source>
      <translation>Device %1: address out of range (%2 plus %3 passes 255)</translation>
    </message>
    <message>
      <location filename="../../operations/addressplan.cpp" />
      <source>设备%1：地址%2是%3，不能用作设备地址</source>
      <translation>Device %1: address %2 is %3 and cannot be a device's address</translation>
    </message>
    <message>
      <location filename="../../operations/addressplan.cpp" />
      <source>设备%1：地址%2是子网的网络地址或广播地址</source>
      <translation>Device %1: address %2 is the subnet's network or broadcast address</translation>
    </message>
    <message>
      <location filename="../../operations/addressplan.cpp" />
      <source>网关</source>
      <translation>Gateway</translation>
    </message>
    <message>
      <location filename="../../operations/addressplan.cpp" />
      <source>主DNS</source>
      <translation>Preferred DNS</translation>
    </message>
    <message>
      <location filename="../../operations/addressplan.cpp" />
      <source>从DNS</source>
      <translation>Alternate DNS</translation>
    </message>
    <message>
      <location filename="../../operations/addressplan.cpp" />
      <source>%1%2是%3，不能使用</source>
      <translation>%1 %2 is %3 and cannot be used</translation>
    </message>
    <message>
      <location filename="../../operations/addressplan.cpp" />
      <source>设备%1：地址%2已被设备%3使用</source>
      <translation>Device %1: address %2 is used by device %3</translation>
    </message>
    <message>
      <location filename="../../operations/addressplan.cpp" />
      <source>设备%1：地址%2与设备%3重复</source>
      <translation>Device %1: address %2 repeats device %3</translation>
    </message>
    <message>
      <location filename="../../operations/addressplan.cpp" />
      <source>设备%1：地址%2与网关相同</source>
      <translation>Device %1: address %2 equals the gateway</translation>
    </message>
    <message>
      <location filename="../../operations/addressplan.cpp" />
      <source>设备%1：地址%2不在子网%3内</source>
      <translation>Device %1: address %2 is outside the subnet %3</translation>
    </message>
    <message>
      <location filename="../../operations/addressplan.cpp" />
      <source>网关%1不在子网%2内</source>
      <translation>The gateway %1 is outside the subnet %2</translation>
    </message>
    <message>
      <location filename="../../operations/addresswnd.cpp" />
      <source>动态</source>
      <translation>DHCP</translation>
    </message>
    <message>
      <location filename="../../operations/addresswnd.cpp" />
      <source>静态</source>
      <translation>Static</translation>
    </message>
    <message>
      <location filename="../../operations/addresswnd.cpp" />
      <source>按计划</source>
      <translation>By plan</translation>
    </message>
    <message>
      <location filename="../../operations/addresswnd.cpp" />
      <source>起始地址:</source>
      <translation>Start address:</translation>
    </message>
    <message>
      <location filename="../../operations/addresswnd.cpp" />
      <source>子网掩码:</source>
      <translation>Subnet mask:</translation>
    </message>
    <message>
      <location filename="../../operations/addresswnd.cpp" />
      <source>网关:</source>
      <translation>Gateway:</translation>
    </message>
    <message>
      <location filename="../../operations/addresswnd.cpp" />
      <source>主DNS:</source>
      <translation>Primary DNS:</translation>
    </message>
    <message>
      <location filename="../../operations/addresswnd.cpp" />
      <source>从DNS:</source>
      <translation>Secondary DNS:</translation>
    </message>
    <message>
      <location filename="../../operations/addresswnd.cpp" />
      <source>计划文件:</source>
      <translation>Plan file:</translation>
    </message>
    <message>
      <location filename="../../operations/addresswnd.cpp" />
      <source>选择文件</source>
      <translation>Choose file</translation>
    </message>
    <message>
      <location filename="../../operations/addresswnd.cpp" />
      <source>确认</source>
      <translation>OK</translation>
    </message>
    <message>
      <location filename="../../operations/addresswnd.cpp" />
      <source>取消</source>
      <translation>Cancel</translation>
    </message>
    <message>
      <location filename="../../operations/addresswnd.cpp" />
      <source>修改设备IP</source>
      <translation>Change device IP</translation>
    </message>
    <message>
      <location filename="../../operations/addresswnd.cpp" />
      <source>标签</source>
      <translation>Label</translation>
    </message>
    <message>
      <location filename="../../operations/addresswnd.cpp" />
      <source>序列号</source>
      <translation>Serial number</translation>
    </message>
    <message>
      <location filename="../../operations/addresswnd.cpp" />
      <source>MAC地址</source>
      <translation>MAC address</translation>
    </message>
    <message>
      <location filename="../../operations/addresswnd.cpp" />
      <source>当前地址</source>
      <translation>Current address</translation>
    </message>
    <message>
      <location filename="../../operations/addresswnd.cpp" />
      <source>计划地址</source>
      <translation>Planned address</translation>
    </message>
    <message>
      <location filename="../../operations/addresswnd.cpp" />
      <source>说明</source>
      <translation>Remark</translation>
    </message>
    <message>
      <location filename="../../operations/addresswnd.cpp" />
      <source>计划中的设备</source>
      <translation>Devices in the plan</translation>
    </message>
    <message>
      <location filename="../../operations/addresswnd.cpp" />
      <source>计划说明</source>
      <translation>Plan notes</translation>
    </message>
    <message>
      <location filename="../../operations/addresswnd.cpp" />
      <source>选择设备数量：%1</source>
      <translation>Devices selected: %1</translation>
    </message>
    <message>
      <location filename="../../operations/addresswnd.cpp" />
      <source>请选择计划文件（CSV：每台设备的序列号或MAC地址与它的地址）</source>
      <translation>Choose a plan file (CSV: each device's serial number or MAC address and its address)</translation>
    </message>
    <message>
      <location filename="../../operations/addresswnd.cpp" />
      <source>选择计划文件</source>
      <translation>Choose a plan file</translation>
    </message>
    <message>
      <location filename="../../operations/addresswnd.cpp" />
      <source>CSV文件 (*.csv);;所有文件 (*)</source>
      <translation>CSV files (*.csv);;All files (*)</translation>
    </message>
    <message>
      <location filename="../../operations/batchcore.h" />
      <source>无响应</source>
      <translation>No answer</translation>
    </message>
    <message>
      <location filename="../../operations/batchcore.h" />
      <source>已发送，设备未应答</source>
      <translation>Sent, no answer</translation>
    </message>
    <message>
      <location filename="../../operations/batchcore.h" />
      <source>验证成功</source>
      <translation>Success verified</translation>
    </message>
    <message>
      <location filename="../../operations/batchpolicy.h" />
      <source>版本未变</source>
      <translation>Version unchanged</translation>
    </message>
    <message>
      <location filename="../../operations/batchpolicy.h" />
      <source>升级后未找到</source>
      <translation>Not found after the upgrade</translation>
    </message>
    <message>
      <location filename="../../operations/csvexport.cpp" />
      <source>磁盘空间不足</source>
      <translation>Not enough disk space</translation>
    </message>
    <message>
      <location filename="../../operations/csvexport.cpp" />
      <source>没有写入权限</source>
      <translation>No permission to write there</translation>
    </message>
    <message>
      <location filename="../../operations/csvexport.cpp" />
      <source>文件夹不存在</source>
      <translation>The folder does not exist</translation>
    </message>
    <message>
      <location filename="../../operations/csvexport.cpp" />
      <source>系统错误%1（%2）</source>
      <translation>System error %1 (%2)</translation>
    </message>
    <message>
      <location filename="../../operations/csvexport.cpp" />
      <source>CSV文件写入失败，未保存：
%1
%2</source>
      <translation>The CSV file could not be written and was not saved:
%1
%2</translation>
    </message>
    <message>
      <location filename="../../operations/deviceinfo.cpp" />
      <source>基本信息</source>
      <translation>Basic information</translation>
    </message>
    <message>
      <location filename="../../operations/deviceinfo.cpp" />
      <source>设备名称:</source>
      <translation>Device name:</translation>
    </message>
    <message>
      <location filename="../../operations/deviceinfo.cpp" />
      <source>设备型号:</source>
      <translation>Model:</translation>
    </message>
    <message>
      <location filename="../../operations/deviceinfo.cpp" />
      <source>SN号:</source>
      <translation>SN:</translation>
    </message>
    <message>
      <location filename="../../operations/deviceinfo.cpp" />
      <source>软件版本:</source>
      <translation>Software version:</translation>
    </message>
    <message>
      <location filename="../../operations/deviceinfo.cpp" />
      <source>硬件版本:</source>
      <translation>Hardware version:</translation>
    </message>
    <message>
      <location filename="../../operations/deviceinfo.cpp" />
      <source>算法版本:</source>
      <translation>Algorithm version:</translation>
    </message>
    <message>
      <location filename="../../operations/deviceinfo.cpp" />
      <source>算法模型:</source>
      <translation>Algorithm model:</translation>
    </message>
    <message>
      <location filename="../../operations/deviceinfo.cpp" />
      <source>授权状态:</source>
      <translation>Licence:</translation>
    </message>
    <message>
      <location filename="../../operations/deviceinfo.cpp" />
      <source>网络信息</source>
      <translation>Network</translation>
    </message>
    <message>
      <location filename="../../operations/deviceinfo.cpp" />
      <source>IP地址:</source>
      <translation>IP address:</translation>
    </message>
    <message>
      <location filename="../../operations/deviceinfo.cpp" />
      <source>DNS地址(首选):</source>
      <translation>DNS (preferred):</translation>
    </message>
    <message>
      <location filename="../../operations/deviceinfo.cpp" />
      <source>DNS地址(备选):</source>
      <translation>DNS (alternate):</translation>
    </message>
    <message>
      <location filename="../../operations/deviceinfo.cpp" />
      <source>MAC地址:</source>
      <translation>MAC address:</translation>
    </message>
    <message>
      <location filename="../../operations/deviceinfo.cpp" />
      <source>4G卡号:</source>
      <translation>4G SIM number:</translation>
    </message>
    <message>
      <location filename="../../operations/deviceinfo.cpp" />
      <source>设备信息</source>
      <translation>Device information</translation>
    </message>
    <message>
      <location filename="../../operations/deviceops.cpp" />
      <source>找不到设备信息</source>
      <translation>Device information not found</translation>
    </message>
    <message>
      <location filename="../../operations/deviceopsrequest.cpp" />
      <source>设备操作账户错误</source>
      <translation>Wrong device user name</translation>
    </message>
    <message>
      <location filename="../../operations/deviceopsrequest.cpp" />
      <source>设备操作密码错误</source>
      <translation>Wrong device password</translation>
    </message>
    <message>
      <location filename="../../operations/deviceopsrequest.cpp" />
      <source>人脸识别终端</source>
      <translation>Face recognition terminal</translation>
    </message>
    <message>
      <location filename="../../operations/deviceopsrequest.cpp" />
      <source>授权</source>
      <translation>Licensed</translation>
    </message>
    <message>
      <location filename="../../operations/deviceopsrequest.cpp" />
      <source>临时授权</source>
      <translation>Temporary licence</translation>
    </message>
    <message>
      <location filename="../../operations/deviceopswnd.cpp" />
      <source>登录信息:</source>
      <translation>Login:</translation>
    </message>
    <message>
      <location filename="../../operations/deviceopswnd.cpp" />
      <source>用户名:</source>
      <translation>User name:</translation>
    </message>
    <message>
      <location filename="../../operations/deviceopswnd.cpp" />
      <source>密码:</source>
      <translation>Password:</translation>
    </message>
    <message>
      <location filename="../../operations/deviceopswnd.cpp" />
      <source>使用公用密码</source>
      <translation>Shared password</translation>
    </message>
    <message>
      <location filename="../../operations/deviceopswnd.cpp" />
      <source>操作:</source>
      <translation>Actions:</translation>
    </message>
    <message>
      <location filename="../../operations/deviceopswnd.cpp" />
      <source>参数配置</source>
      <translation>Parameters</translation>
    </message>
    <message>
      <location filename="../../operations/deviceopswnd.cpp" />
      <source>设备设置</source>
      <translation>Device settings</translation>
    </message>
    <message>
      <location filename="../../operations/exportconfig.cpp" />
      <source>导出失败</source>
      <translation>Export failed</translation>
    </message>
    <message>
      <location filename="../../operations/exportimport.cpp" />
      <source>文件不能为空</source>
      <translation>The file must not be empty</translation>
    </message>
    <message>
      <location filename="../../operations/exportimport.cpp" />
      <source>打开配置文件失败</source>
      <translation>Cannot open the configuration file</translation>
    </message>
    <message>
      <location filename="../../operations/importconfig.h" />
      <source>配置文件过大</source>
      <translation>The configuration file is too large</translation>
    </message>
    <message>
      <location filename="../../operations/importwnd.cpp" />
      <source>文件路径:</source>
      <translation>File:</translation>
    </message>
    <message>
      <location filename="../../operations/importwnd.cpp" />
      <source>配置文件</source>
      <translation>Configuration file</translation>
    </message>
    <message>
      <location filename="../../operations/importwnd.cpp" />
      <source>所有文件(*)</source>
      <translation>All files (*)</translation>
    </message>
    <message>
      <location filename="../../operations/logdownload.cpp" />
      <source>下载:%.2f</source>
      <translation>Download: %.2f</translation>
    </message>
    <message>
      <location filename="../../operations/logdownload.h" />
      <source>下载超时，部分已保存</source>
      <translation>Download timed out, partial kept</translation>
    </message>
    <message>
      <location filename="../../operations/logdownload.h" />
      <source>下载中止</source>
      <translation>Download aborted</translation>
    </message>
    <message>
      <location filename="../../operations/logdownloadflow.cpp" />
      <source>上一次日志下载尚未结束</source>
      <translation>The previous log download has not finished</translation>
    </message>
    <message>
      <location filename="../../operations/logdownloadflow.cpp" />
      <source>日志下载</source>
      <translation>Log download</translation>
    </message>
    <message>
      <location filename="../../operations/logdownloadflow.cpp" />
      <source>等待中...</source>
      <translation>Waiting...</translation>
    </message>
    <message>
      <location filename="../../operations/operationprompt.cpp" />
      <source>（%1 台设备）</source>
      <translation> (devices: %1)</translation>
    </message>
    <message>
      <location filename="../../operations/operationprompt.cpp" />
      <source>文件保存路径不能为空</source>
      <translation>The save folder must not be empty</translation>
    </message>
    <message>
      <location filename="../../operations/operationprompt.cpp" />
      <source>文件保存路径过长</source>
      <translation>The save folder path is too long</translation>
    </message>
    <message>
      <location filename="../../operations/password.cpp" />
      <source>读取用户名失败</source>
      <translation>Cannot read the user name</translation>
    </message>
    <message>
      <location filename="../../operations/password.cpp" />
      <source>读取PC机IP失败</source>
      <translation>Cannot read the PC's IP address</translation>
    </message>
    <message>
      <location filename="../../operations/passwordrequest.cpp" />
      <source>新密码不一致</source>
      <translation>The new passwords differ</translation>
    </message>
    <message>
      <location filename="../../operations/passwordrequest.cpp" />
      <source>新旧密码不能一致</source>
      <translation>The new password must differ from the old one</translation>
    </message>
    <message>
      <location filename="../../operations/passwordwnd.cpp" />
      <source>旧密码:</source>
      <translation>Old password:</translation>
    </message>
    <message>
      <location filename="../../operations/passwordwnd.cpp" />
      <source>新密码:</source>
      <translation>New password:</translation>
    </message>
    <message>
      <location filename="../../operations/passwordwnd.cpp" />
      <source>确认密码:</source>
      <translation>Confirm:</translation>
    </message>
    <message>
      <location filename="../../operations/passwordwnd.cpp" />
      <source>已选设备数：%1</source>
      <translation>Devices selected: %1</translation>
    </message>
    <message>
      <location filename="../../operations/passwordwnd.cpp" />
      <source>确认修改密码！</source>
      <translation>Change the passwords?</translation>
    </message>
    <message>
      <location filename="../../operations/plancheckwnd.cpp" />
      <source>保存竣工记录</source>
      <translation>Save as-built record</translation>
    </message>
    <message>
      <location filename="../../operations/plancheckwnd.cpp" />
      <source>关闭</source>
      <translation>Close</translation>
    </message>
    <message>
      <location filename="../../operations/plancheckwnd.cpp" />
      <source>行</source>
      <translation>Line</translation>
    </message>
    <message>
      <location filename="../../operations/plancheckwnd.cpp" />
      <source>计划将修改</source>
      <translation>The plan would change</translation>
    </message>
    <message>
      <location filename="../../operations/plancheckwnd.cpp" />
      <source>计划文件：%1</source>
      <translation>Plan file: %1</translation>
    </message>
    <message>
      <location filename="../../operations/plancheckwnd.cpp" />
      <source>计划 %1 行：符合计划 %2，与计划不同 %3，未发现 %4，DHCP未确认 %5，序列号与MAC不符 %6；不在计划中的设备 %7 台</source>
      <translation>Plan rows %1: as planned %2, differs %3, missing %4, DHCP unconfirmed %5, SN and MAC mismatched %6; devices not in the plan: %7</translation>
    </message>
    <message>
      <location filename="../../operations/plancheckwnd.cpp" />
      <source>现场与计划一致。</source>
      <translation>The site matches the plan.</translation>
    </message>
    <message>
      <location filename="../../operations/plancheckwnd.cpp" />
      <source>现场与计划不一致。</source>
      <translation>The site does not match the plan.</translation>
    </message>
    <message>
      <location filename="../../operations/plancheckwnd.cpp" />
      <source>核对结果</source>
      <translation>Check results</translation>
    </message>
    <message>
      <location filename="../../operations/plancheckwnd.cpp" />
      <source>不在计划中</source>
      <translation>Not in the plan</translation>
    </message>
    <message>
      <location filename="../../operations/plancheckwnd.cpp" />
      <source>CSV文件 (*.csv)</source>
      <translation>CSV files (*.csv)</translation>
    </message>
    <message>
      <location filename="../../operations/plancheckwnd.cpp" />
      <source>竣工记录写入失败，未保存：
%1
%2</source>
      <translation>The as-built record could not be written and was not saved:
%1
%2</translation>
    </message>
    <message>
      <location filename="../../operations/plancheckwnd.cpp" />
      <source>竣工记录已保存：
%1</source>
      <translation>As-built record saved:
%1</translation>
    </message>
    <message>
      <location filename="../../operations/restart.cpp" />
      <source>重启选择设备</source>
      <translation>Restart the selected devices?</translation>
    </message>
    <message>
      <location filename="../../operations/restart.cpp" />
      <source>恢复选择设备默认参数</source>
      <translation>Restore the defaults of the selected devices?</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>设备序列号</source>
      <translation>Device serial number</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>设备SN</source>
      <translation>Device SN</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>物理地址</source>
      <translation>Physical address</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>IP地址</source>
      <translation>IP address</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>地址</source>
      <translation>Address</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>子网掩码</source>
      <translation>Subnet mask</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>掩码</source>
      <translation>Mask</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>默认网关</source>
      <translation>Default gateway</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>首选DNS</source>
      <translation>Preferred DNS</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>DNS地址(首选)</source>
      <translation>DNS address (preferred)</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>备用DNS</source>
      <translation>Secondary DNS</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>备选DNS</source>
      <translation>Alternate DNS server</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>DNS地址(备选)</source>
      <translation>DNS address (alternate)</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>动态地址</source>
      <translation>Dynamic address</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>自动获取</source>
      <translation>Obtain automatically</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>名称</source>
      <translation>Name</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>位置</source>
      <translation>Location</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>安装位置</source>
      <translation>Installation location</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>门</source>
      <translation>Door</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>房间</source>
      <translation>Room</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>型号</source>
      <translation>Model</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>版本</source>
      <translation>Version</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>结果</source>
      <translation>Outcome</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>备注</source>
      <translation>Note</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>是</source>
      <translation>Yes</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>开</source>
      <translation>On</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>否</source>
      <translation>No</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>关</source>
      <translation>Off</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>地址%1是%2，不能用作设备地址</source>
      <translation>Address %1 is %2 and cannot be a device's address</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>地址%1与网关相同</source>
      <translation>Address %1 equals the gateway</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>MAC为%1的设备序列号是%2，不是计划的%3</source>
      <translation>The panel with MAC %1 has serial number %2, not the planned %3</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>序列号为%1的设备MAC是%2，不是计划的%3</source>
      <translation>The panel with serial number %1 has MAC %2, not the planned %3</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>文件不是UTF-8文本（请在表格程序中另存为“CSV UTF-8”）</source>
      <translation>The file is not UTF-8 text (save it as "CSV UTF-8" in the spreadsheet)</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>计划文件为空：没有标题行</source>
      <translation>The plan is empty: no header row</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>未知的列“%1”</source>
      <translation>Unknown column "%1"</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>列“%1”重复</source>
      <translation>Column "%1" given twice</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>缺少序列号（sn）或MAC地址（mac）列</source>
      <translation>No serial number (sn) or MAC address (mac) column</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>引号没有结束</source>
      <translation>A quote is not closed</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>有%1个字段，标题只有%2列</source>
      <translation>%1 fields, but the header has only %2 columns</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>MAC地址“%1”无效</source>
      <translation>MAC address "%1" is not valid</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>没有序列号也没有MAC地址</source>
      <translation>Neither a serial number nor a MAC address</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>DHCP的值“%1”无效（应为yes或no）</source>
      <translation>DHCP value "%1" is not valid (yes or no)</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>%1“%2”不是IPv4地址</source>
      <translation>%1 "%2" is not an IPv4 address</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>DHCP的行不能同时给出地址</source>
      <translation>A DHCP row cannot give addresses as well</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>有IP地址但没有子网掩码</source>
      <translation>An IP address without a subnet mask</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>有子网掩码、网关或DNS但没有IP地址</source>
      <translation>A subnet mask, gateway or DNS without an IP address</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>DHCP为no但没有IP地址</source>
      <translation>DHCP is no but there is no IP address</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>序列号%1与第%2行重复</source>
      <translation>Serial number %1 repeats line %2</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>MAC地址%1与第%2行重复</source>
      <translation>MAC address %1 repeats line %2</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>地址%1与第%2行重复</source>
      <translation>Address %1 repeats line %2</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>地址%1/%2不在计划的子网%3内（第%4行）</source>
      <translation>Address %1/%2 is outside the plan's subnet %3 (line %4)</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>计划中没有设备</source>
      <translation>The plan names no panel</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>设备的网关%1不在计划的子网%2内，计划中没有网关列</source>
      <translation>The panel's gateway %1 is outside the planned subnet %2, and the plan has no gateway column</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>第%1行：地址%2现在属于设备%3（%4），它不会改变地址</source>
      <translation>Line %1: address %2 is held by panel %3 (%4), which keeps it</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>符合计划</source>
      <translation>As planned</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>与计划不同</source>
      <translation>Differs</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>DHCP（搜索无法确认）</source>
      <translation>DHCP (a search cannot confirm it)</translation>
    </message>
    <message>
      <location filename="../../operations/siteplan.cpp" />
      <source>序列号与MAC不符</source>
      <translation>Serial number and MAC disagree</translation>
    </message>
    <message>
      <location filename="../../operations/siteplanflow.cpp" />
      <source>……另有 %1 项</source>
      <translation>... and %1 more</translation>
    </message>
    <message>
      <location filename="../../operations/siteplanflow.cpp" />
      <source>自动获取（DHCP）</source>
      <translation>Automatic (DHCP)</translation>
    </message>
    <message>
      <location filename="../../operations/siteplanflow.cpp" />
      <source>无法读取计划文件：%1</source>
      <translation>Cannot read the plan file: %1</translation>
    </message>
    <message>
      <location filename="../../operations/siteplanflow.cpp" />
      <source>计划文件过大（%1 字节）</source>
      <translation>The plan file is too large (%1 bytes)</translation>
    </message>
    <message>
      <location filename="../../operations/siteplanflow.cpp" />
      <source>第%1行：%2</source>
      <translation>Line %1: %2</translation>
    </message>
    <message>
      <location filename="../../operations/siteplanflow.cpp" />
      <source>计划文件有错误，不能按它修改：
%1</source>
      <translation>The plan file has errors; nothing can be changed by it:
%1</translation>
    </message>
    <message>
      <location filename="../../operations/siteplanflow.cpp" />
      <source>第%1行 %2（已发现，未勾选）</source>
      <translation>Line %1 %2 (found, not ticked)</translation>
    </message>
    <message>
      <location filename="../../operations/siteplanflow.cpp" />
      <source>第%1行 %2（未发现）</source>
      <translation>Line %1 %2 (not found)</translation>
    </message>
    <message>
      <location filename="../../operations/siteplanflow.cpp" />
      <source>不修改：%1</source>
      <translation>Not changed: %1</translation>
    </message>
    <message>
      <location filename="../../operations/siteplanflow.cpp" />
      <source>将改为自动获取地址</source>
      <translation>Will switch to DHCP</translation>
    </message>
    <message>
      <location filename="../../operations/siteplanflow.cpp" />
      <source>将修改：%1</source>
      <translation>Will change: %1</translation>
    </message>
    <message>
      <location filename="../../operations/siteplanflow.cpp" />
      <source>计划中没有地址，不修改</source>
      <translation>No address in the plan, not changed</translation>
    </message>
    <message>
      <location filename="../../operations/siteplanflow.cpp" />
      <source>已符合计划，不修改</source>
      <translation>Already as planned, not changed</translation>
    </message>
    <message>
      <location filename="../../operations/siteplanflow.cpp" />
      <source>勾选的 %1 台设备中，%2 台在计划中，%3 台将修改</source>
      <translation>Of the %1 ticked devices, %2 are in the plan and %3 will be changed</translation>
    </message>
    <message>
      <location filename="../../operations/siteplanflow.cpp" />
      <source>不在计划中的勾选设备（不修改）：%1 台</source>
      <translation>Ticked devices not in the plan (not changed): %1</translation>
    </message>
    <message>
      <location filename="../../operations/siteplanflow.cpp" />
      <source>计划中不在勾选设备里的行：%1 行</source>
      <translation>Plan rows not among the ticked devices: %1</translation>
    </message>
    <message>
      <location filename="../../operations/siteplanflow.cpp" />
      <source>地址冲突：</source>
      <translation>Address conflicts:</translation>
    </message>
    <message>
      <location filename="../../operations/siteplanflow.cpp" />
      <source>计划文件有错误，未发送任何修改：
%1</source>
      <translation>The plan file has errors; no change was sent:
%1</translation>
    </message>
    <message>
      <location filename="../../operations/siteplanflow.cpp" />
      <source>请选择计划文件</source>
      <translation>Choose a plan file first</translation>
    </message>
    <message>
      <location filename="../../operations/siteplanflow.cpp" />
      <source>第%1行 %2：%3</source>
      <translation>Line %1 %2: %3</translation>
    </message>
    <message>
      <location filename="../../operations/siteplanflow.cpp" />
      <source>勾选的设备中没有需要按计划修改的设备</source>
      <translation>None of the ticked devices needs a change by the plan</translation>
    </message>
    <message>
      <location filename="../../operations/siteplanflow.cpp" />
      <source>每台设备按计划文件 %1 中它的一行设置</source>
      <translation>Each device as its row of the plan file %1 says</translation>
    </message>
    <message>
      <location filename="../../operations/siteplanflow.cpp" />
      <source>以下设备不修改：</source>
      <translation>These devices are not changed:</translation>
    </message>
    <message>
      <location filename="../../operations/siteplanflow.cpp" />
      <source>还没有发现设备：请先刷新设备列表，再按计划核对</source>
      <translation>No devices found yet: refresh the device list, then check against the plan</translation>
    </message>
    <message>
      <location filename="../../operations/siteplanflow.cpp" />
      <source>计划文件有错误：%1
%2</source>
      <translation>The plan file has errors: %1
%2</translation>
    </message>
    <message>
      <location filename="../../operations/timingwnd.cpp" />
      <source>NTP校时</source>
      <translation>NTP sync</translation>
    </message>
    <message>
      <location filename="../../operations/timingwnd.cpp" />
      <source>人工校时</source>
      <translation>Manual time</translation>
    </message>
    <message>
      <location filename="../../operations/timingwnd.cpp" />
      <source>设置时间:</source>
      <translation>Set time:</translation>
    </message>
    <message>
      <location filename="../../operations/timingwnd.cpp" />
      <source>同步PC时间</source>
      <translation>Use the PC's time</translation>
    </message>
    <message>
      <location filename="../../operations/timingwnd.cpp" />
      <source>同步平台时间(优先级最高)</source>
      <translation>Sync with the platform (highest priority)</translation>
    </message>
    <message>
      <location filename="../../operations/timingwnd.cpp" />
      <source>设备校时</source>
      <translation>Sync device time</translation>
    </message>
    <message>
      <location filename="../../operations/timingwnd.cpp" />
      <source>设置时间: 日期</source>
      <translation>Set time: date</translation>
    </message>
    <message>
      <location filename="../../operations/timingwnd.cpp" />
      <source>设置时间: 时间</source>
      <translation>Set time: time</translation>
    </message>
    <message>
      <location filename="../../operations/timingwnd.cpp" />
      <source>是否同步当前时间</source>
      <translation>Sync the current time?</translation>
    </message>
    <message>
      <location filename="../../operations/updateapkwnd.cpp" />
      <source>升级文件:</source>
      <translation>Package:</translation>
    </message>
    <message>
      <location filename="../../operations/updateapkwnd.cpp" />
      <source>当前版本:</source>
      <translation>Current version:</translation>
    </message>
    <message>
      <location filename="../../operations/updateapkwnd.cpp" />
      <source>设备升级</source>
      <translation>Device upgrade</translation>
    </message>
    <message>
      <location filename="../../operations/updateapkwnd.cpp" />
      <source>升级文件</source>
      <translation>Upgrade package</translation>
    </message>
    <message>
      <location filename="../../operations/updateapkwnd.cpp" />
      <source>确认升级！</source>
      <translation>Upgrade the devices?</translation>
    </message>
    <message>
      <location filename="../../operations/upgrade.cpp" />
      <source>上一次升级尚未结束</source>
      <translation>The previous upgrade has not finished</translation>
    </message>
    <message>
      <location filename="../../operations/upgrade.cpp" />
      <source>升级文件不能为空</source>
      <translation>Choose an upgrade package</translation>
    </message>
    <message>
      <location filename="../../operations/upgrade.cpp" />
      <source>升级文件错误</source>
      <translation>Wrong upgrade package</translation>
    </message>
    <message>
      <location filename="../../operations/upgrade.cpp" />
      <source>是否搜索设备，核对升级后的版本？</source>
      <translation>Search for the devices and compare their versions after the upgrade?</translation>
    </message>
    <message>
      <location filename="../../operations/upgrade.cpp" />
      <source>升级结束
</source>
      <translation>Upgrade finished
</translation>
    </message>
    <message>
      <location filename="../../operations/upgrade.cpp" />
      <source>成功:%d, 失败:%d, 未应答:%d</source>
      <translation>Succeeded: %d, failed: %d, no answer: %d</translation>
    </message>
    <message>
      <location filename="../../operations/upgrade.cpp" />
      <source>, 已停止:%d</source>
      <translation>, stopped: %d</translation>
    </message>
    <message>
      <location filename="../../operations/upgrade.cpp" />
      <source>, 发送失败:%d</source>
      <translation>, send failed: %d</translation>
    </message>
    <message>
      <location filename="../../operations/upgrade.cpp" />
      <source>升级[%.2f%%]</source>
      <translation>Upgrade [%.2f%%]</translation>
    </message>
    <message>
      <location filename="../../operations/upgradestream.cpp" />
      <source>没有升级设备</source>
      <translation>No device to upgrade</translation>
    </message>
    <message>
      <location filename="../../operations/upgradestream.cpp" />
      <source>升级文件为空</source>
      <translation>The upgrade package is empty</translation>
    </message>
    <message>
      <location filename="../../operations/upgradestream.cpp" />
      <source>升级设备过多</source>
      <translation>Too many devices to upgrade</translation>
    </message>
    <message>
      <location filename="../../operations/upgradestream.cpp" />
      <source>打开升级文件失败</source>
      <translation>Cannot open the upgrade package</translation>
    </message>
    <message>
      <location filename="../../operations/upgradestream.cpp" />
      <source>申请内存失败</source>
      <translation>Out of memory</translation>
    </message>
    <message>
      <location filename="../../operations/upgradestream.cpp" />
      <source>发送升级请求失败</source>
      <translation>Sending the upgrade request failed</translation>
    </message>
    <message>
      <location filename="../../operations/upgradestream.cpp" />
      <source>发送升级数据失败</source>
      <translation>Sending the upgrade data failed</translation>
    </message>
    <message>
      <location filename="../../operations/upgradestream.cpp" />
      <source>读取升级文件失败</source>
      <translation>Cannot read the upgrade package</translation>
    </message>
    <message>
      <location filename="../../operations/upgradestream.cpp" />
      <source>升级数据编码失败</source>
      <translation>Encoding the upgrade data failed</translation>
    </message>
    <message>
      <location filename="../../operations/upgradestream.cpp" />
      <source>未应答</source>
      <translation>No answer</translation>
    </message>
    <message>
      <location filename="../../operations/windowbatch.cpp" />
      <source>%1台设备未应答，是否重试？</source>
      <translation>%1 devices did not answer. Ask them again?</translation>
    </message>
    <message>
      <location filename="../../parameters/deviceparameterwnd.cpp" />
      <source>算法配置</source>
      <translation>Algorithm</translation>
    </message>
    <message>
      <location filename="../../parameters/deviceparameterwnd.cpp" />
      <source>工作模式</source>
      <translation>Work mode</translation>
    </message>
    <message>
      <location filename="../../parameters/deviceparameterwnd.cpp" />
      <source>比对模式</source>
      <translation>Comparison</translation>
    </message>
    <message>
      <location filename="../../parameters/deviceparameterwnd.cpp" />
      <source>门禁设置</source>
      <translation>Access</translation>
    </message>
    <message>
      <location filename="../../parameters/deviceparameterwnd.cpp" />
      <source>音视频设置</source>
      <translation>Audio/video</translation>
    </message>
    <message>
      <location filename="../../parameters/deviceparameterwnd.cpp" />
      <source>补光灯设置</source>
      <translation>Fill light</translation>
    </message>
    <message>
      <location filename="../../parameters/deviceparameterwnd.cpp" />
      <source>网络设置</source>
      <translation>Network</translation>
    </message>
    <message>
      <location filename="../../parameters/deviceparameterwnd.cpp" />
      <source>系统维护</source>
      <translation>System</translation>
    </message>
    <message>
      <location filename="../../parameters/deviceparameterwnd.cpp" />
      <source>安全及隐私</source>
      <translation>Privacy</translation>
    </message>
    <message>
      <location filename="../../parameters/deviceparameterwnd.cpp" />
      <source>测温设置</source>
      <translation>Temperature</translation>
    </message>
    <message>
      <location filename="../../parameters/deviceparameterwnd.cpp" />
      <source>默认参数</source>
      <translation>Defaults</translation>
    </message>
    <message>
      <location filename="../../parameters/deviceparameterwnd.cpp" />
      <source>本地保存</source>
      <translation>Save locally</translation>
    </message>
    <message>
      <location filename="../../parameters/deviceparameterwnd.cpp" />
      <source>下发全部参数</source>
      <translation>Send all</translation>
    </message>
    <message>
      <location filename="../../parameters/deviceparameterwnd.cpp" />
      <source>保存成功</source>
      <translation>Saved</translation>
    </message>
    <message>
      <location filename="../../parameters/deviceparameterwnd.cpp" />
      <source>保存失败</source>
      <translation>Saving failed</translation>
    </message>
    <message>
      <location filename="../../parameters/deviceparameterwnd.cpp" />
      <source>下发全部参数，设备自动重启APP生效</source>
      <translation>Send all parameters? The device restarts its app to apply them</translation>
    </message>
    <message>
      <location filename="../../parameters/panelparams.cpp" />
      <source>人脸模式</source>
      <translation>Face</translation>
    </message>
    <message>
      <location filename="../../parameters/panelparams.cpp" />
      <source>刷卡模式</source>
      <translation>Card</translation>
    </message>
    <message>
      <location filename="../../parameters/panelparams.cpp" />
      <source>人证核验模式</source>
      <translation>Face and ID card check</translation>
    </message>
    <message>
      <location filename="../../parameters/panelparams.cpp" />
      <source>仅身份证号模式</source>
      <translation>ID card number only</translation>
    </message>
    <message>
      <location filename="../../parameters/panelparams.cpp" />
      <source>人脸或刷卡模式</source>
      <translation>Face or card</translation>
    </message>
    <message>
      <location filename="../../parameters/panelparams.cpp" />
      <source>人脸或密码模式</source>
      <translation>Face or password</translation>
    </message>
    <message>
      <location filename="../../parameters/panelparams.cpp" />
      <source>人脸或刷卡或密码模式</source>
      <translation>Face, card or password</translation>
    </message>
    <message>
      <location filename="../../parameters/panelparams.cpp" />
      <source>刷卡＋人脸模式</source>
      <translation>Card + face</translation>
    </message>
    <message>
      <location filename="../../parameters/panelparams.cpp" />
      <source>人脸＋密码模式</source>
      <translation>Face + password</translation>
    </message>
    <message>
      <location filename="../../parameters/panelparams.cpp" />
      <source>刷卡＋密码模式</source>
      <translation>Card + password</translation>
    </message>
    <message>
      <location filename="../../parameters/panelparams.cpp" />
      <source>刷卡＋人脸＋密码模式</source>
      <translation>Card + face + password</translation>
    </message>
    <message>
      <location filename="../../parameters/panelparams.cpp" />
      <source>人脸＋身份证访客模式</source>
      <translation>Face + ID card visitor</translation>
    </message>
    <message>
      <location filename="../../parameters/parameterflow.cpp" />
      <source>参数修改成功</source>
      <translation>Parameters changed</translation>
    </message>
    <message>
      <location filename="../../parameters/parameterflow.cpp" />
      <source>格式不对</source>
      <translation>Wrong format</translation>
    </message>
    <message>
      <location filename="../../parameters/parameterflow.cpp" />
      <source>设备信息错误</source>
      <translation>Wrong device information</translation>
    </message>
    <message>
      <location filename="../../parameters/parameterflow.cpp" />
      <source>读取用户信息错误</source>
      <translation>Cannot read the user information</translation>
    </message>
    <message>
      <location filename="../../parameters/parameterflow.cpp" />
      <source>参数数据过长，未下发</source>
      <translation>The parameter data is too long; nothing was sent</translation>
    </message>
    <message>
      <location filename="../../parameters/parameterflow.cpp" />
      <source>正在上传音频文件</source>
      <translation>Uploading the audio file</translation>
    </message>
    <message>
      <location filename="../../parameters/parameterflow.cpp" />
      <source>正在上传音频文件 %1%</source>
      <translation>Uploading the audio file %1%</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/compareparameterwnd.cpp" />
      <source>比对模式选择:</source>
      <translation>Compare mode:</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/compareparameterwnd.cpp" />
      <source>后端比对模式开关</source>
      <translation>Server-side comparison</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/compareparameterwnd.cpp" />
      <source>多人比对模式开关</source>
      <translation>Multi-face comparison</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/compareparameterwnd.cpp" />
      <source>门禁二维码功能开关</source>
      <translation>Access QR code</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/compareparameterwnd.cpp" />
      <source>恢复默认</source>
      <translation>Restore defaults</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>韦根</source>
      <translation>Wiegand</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>方向</source>
      <translation>Direction</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>输出</source>
      <translation>Output</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>模式</source>
      <translation>Mode</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>HID模式</source>
      <translation>HID mode</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>RS485设置</source>
      <translation>RS485</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>外接设备</source>
      <translation>Device</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>康奈德 C2000 MD22</source>
      <translation>Konaide C2000 MD22</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>波特率</source>
      <translation>Baud rate</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>继电器输出</source>
      <translation>Relay output</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>门锁控制</source>
      <translation>Door lock</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>常开</source>
      <translation>NO</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>常闭</source>
      <translation>NC</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>门禁动作时间</source>
      <translation>Door action time</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>认证核验后自动开门</source>
      <translation>Open the door after verification</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>开门控制方式</source>
      <translation>Door opening</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>比对成功直接开门</source>
      <translation>Open on match</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>远程控制开门</source>
      <translation>Open by remote control</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>输入INO功能设置</source>
      <translation>Input IN0 function</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>输入INI功能设置</source>
      <translation>Input IN1 function</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>门开有效电平</source>
      <translation>Door-open level</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>低电平(0)</source>
      <translation>Low (0)</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>高电平(1)</source>
      <translation>High (1)</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>开门超时时间(单位:s/秒)</source>
      <translation>Door-open timeout (s)</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>当前电平状态:</source>
      <translation>Current level:</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>当前警告状态:</source>
      <translation>Current alarm:</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>门状态即时检测</source>
      <translation>Live door state check</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>IC卡设置</source>
      <translation>IC card</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>卡号输出顺序</source>
      <translation>Card number order</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>自定义卡号输出(4字节卡号结束位小于等于4,7字节卡号小于等于7)</source>
      <translation>Custom card number output (end byte at most 4 for 4-byte cards, at most 7 for 7-byte cards)</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>防拆检测功能</source>
      <translation>Tamper detection</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>无效输入；最小值:%d；最大值:%d</source>
      <translation>Invalid input; minimum: %d; maximum: %d</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>自定义卡号输出起始位</source>
      <translation>Custom card number output, first byte</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>自定义卡号输出结束位</source>
      <translation>Custom card number output, last byte</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>低电平</source>
      <translation>Low</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>高电平</source>
      <translation>High</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>正常状态</source>
      <translation>Normal</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>门开超时告警</source>
      <translation>Door-open timeout alarm</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>不开启</source>
      <translation>Off</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>安全报警</source>
      <translation>Security alarm</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>开门信号检测</source>
      <translation>Door signal detection</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>开门按钮</source>
      <translation>Exit button</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>正向</source>
      <translation>Forward</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>反向</source>
      <translation>Reverse</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/entrancecontrolwnd.cpp" />
      <source>输入</source>
      <translation>Input</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/faceparameterwnd.cpp" />
      <source>活体检测开关</source>
      <translation>Liveness detection</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/faceparameterwnd.cpp" />
      <source>活体检测等级：</source>
      <translation>Liveness level:</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/faceparameterwnd.cpp" />
      <source>活体检测时间段：</source>
      <translation>Liveness period:</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/faceparameterwnd.cpp" />
      <source>比对间隔时间：</source>
      <translation>Compare interval:</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/faceparameterwnd.cpp" />
      <source>人脸置信度：</source>
      <translation>Face confidence:</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/faceparameterwnd.cpp" />
      <source>人脸清晰度：</source>
      <translation>Face sharpness:</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/faceparameterwnd.cpp" />
      <source>人脸识别阈值(1:1)：</source>
      <translation>Face threshold (1:1):</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/faceparameterwnd.cpp" />
      <source>人证识别阈值(1:N)：</source>
      <translation>ID threshold (1:N):</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/faceparameterwnd.cpp" />
      <source>最小识别人脸：</source>
      <translation>Minimum face size:</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/faceparameterwnd.cpp" />
      <source>口罩检测开关</source>
      <translation>Mask detection</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/faceparameterwnd.cpp" />
      <source>必须带口罩通行开关</source>
      <translation>Mask required to pass</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/faceparameterwnd.cpp" />
      <source>口罩阈值：</source>
      <translation>Mask threshold:</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/faceparameterwnd.cpp" />
      <source>ROI识别区域限制</source>
      <translation>ROI recognition area</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/faceparameterwnd.cpp" />
      <source>ROI识别宽度：</source>
      <translation>ROI width:</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/faceparameterwnd.cpp" />
      <source>ROI识别高度：</source>
      <translation>ROI height:</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/faceparameterwnd.cpp" />
      <source>高</source>
      <translation>High</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/faceparameterwnd.cpp" />
      <source>中</source>
      <translation>Medium</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/faceparameterwnd.cpp" />
      <source>低</source>
      <translation>Low</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/faceparameterwnd.cpp" />
      <source>比对间隔时间错误; min:%d; max:%d</source>
      <translation>Wrong compare interval; min: %d; max: %d</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/faceparameterwnd.cpp" />
      <source>人脸置信度错误; min:%.2f; max:%.2f</source>
      <translation>Wrong face confidence; min: %.2f; max: %.2f</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/faceparameterwnd.cpp" />
      <source>人脸清晰度错误; min:%.2f; max:%.2f</source>
      <translation>Wrong face sharpness; min: %.2f; max: %.2f</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/faceparameterwnd.cpp" />
      <source>人脸识别阈值错误; min:%.2f; max:%.2f</source>
      <translation>Wrong face threshold; min: %.2f; max: %.2f</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/faceparameterwnd.cpp" />
      <source>人证识别阈值错误; min:%.2f; max:%.2f</source>
      <translation>Wrong ID threshold; min: %.2f; max: %.2f</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/faceparameterwnd.cpp" />
      <source>最小识别人脸错误; min:%d; max:%d</source>
      <translation>Wrong minimum face size; min: %d; max: %d</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/faceparameterwnd.cpp" />
      <source>口罩阈值错误; min:%.2f; max:%.2f</source>
      <translation>Wrong mask threshold; min: %.2f; max: %.2f</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/faceparameterwnd.cpp" />
      <source>ROI识别宽度错误; min:%d; max:%d</source>
      <translation>Wrong ROI width; min: %d; max: %d</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/faceparameterwnd.cpp" />
      <source>ROI识别高度错误; min:%d; max:%d</source>
      <translation>Wrong ROI height; min: %d; max: %d</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/flashlightwnd.cpp" />
      <source>补光灯(白光)</source>
      <translation>Fill light (white)</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/flashlightwnd.cpp" />
      <source>补光灯开启时间段</source>
      <translation>Fill light period</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/flashlightwnd.cpp" />
      <source>工作时补光灯亮度</source>
      <translation>Brightness at work</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/flashlightwnd.cpp" />
      <source>休眠时补光灯常亮</source>
      <translation>Light on while asleep</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/flashlightwnd.cpp" />
      <source>休眠时补光灯亮度</source>
      <translation>Brightness asleep</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/privacysettingwnd.cpp" />
      <source>显示人员名称</source>
      <translation>Show names</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/privacysettingwnd.cpp" />
      <source>隐私保护</source>
      <translation>Privacy</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/privacysettingwnd.cpp" />
      <source>全显示</source>
      <translation>All</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/privacysettingwnd.cpp" />
      <source>不显示</source>
      <translation>None</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/privacysettingwnd.cpp" />
      <source>显示人员照片</source>
      <translation>Show photos</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/privacysettingwnd.cpp" />
      <source>底库照片</source>
      <translation>Enrolled photo</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/privacysettingwnd.cpp" />
      <source>抓拍照片</source>
      <translation>Captured photo</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/systemwnd.cpp" />
      <source>定时重启</source>
      <translation>Scheduled restart</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/systemwnd.cpp" />
      <source>每天重启时间</source>
      <translation>Daily restart time</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/systemwnd.cpp" />
      <source>休眠设置</source>
      <translation>Sleep</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/systemwnd.cpp" />
      <source>人脸唤醒</source>
      <translation>Wake on face</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/systemwnd.cpp" />
      <source>休眠时间(范围为10-300s)</source>
      <translation>Sleep after (10-300 s)</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/systemwnd.cpp" />
      <source>固件设置</source>
      <translation>Firmware</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/systemwnd.cpp" />
      <source>允许网络ADB调试</source>
      <translation>Allow ADB over network</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/systemwnd.cpp" />
      <source>无效的输入, 最小值:%d; 最大值:%d</source>
      <translation>Invalid input, minimum: %d; maximum: %d</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/temperaturesettingwnd.cpp" />
      <source>测试模式</source>
      <translation>Test mode</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/temperaturesettingwnd.cpp" />
      <source>关闭测温</source>
      <translation>Off</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/temperaturesettingwnd.cpp" />
      <source>快速测温模式</source>
      <translation>Quick measurement</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/temperaturesettingwnd.cpp" />
      <source>身份核验测试模式</source>
      <translation>Identity check mode</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/temperaturesettingwnd.cpp" />
      <source>提问超标禁止开门</source>
      <translation>Keep the door shut on fever</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/temperaturesettingwnd.cpp" />
      <source>测温报警阈值(上限)</source>
      <translation>Alarm threshold (upper)</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/temperaturesettingwnd.cpp" />
      <source>测温报警阈值(下限)</source>
      <translation>Alarm threshold (lower)</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/temperaturesettingwnd.cpp" />
      <source>测温补偿</source>
      <translation>Compensation</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/temperaturesettingwnd.cpp" />
      <source>可视对讲测温时间间隔(秒)</source>
      <translation>Intercom interval (s)</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/temperaturesettingwnd.cpp" />
      <source>无效输入,最小值:%.2f; 最大值:%.2f</source>
      <translation>Invalid input, minimum: %.2f; maximum: %.2f</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/videoaudiownd.cpp" />
      <source>音量大小</source>
      <translation>Volume</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/videoaudiownd.cpp" />
      <source>语音播报(标准模式)</source>
      <translation>Voice prompts (standard)</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/videoaudiownd.cpp" />
      <source>比对成功</source>
      <translation>Match</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/videoaudiownd.cpp" />
      <source>自定义</source>
      <translation>Custom</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/videoaudiownd.cpp" />
      <source>比对失败</source>
      <translation>No match</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/videoaudiownd.cpp" />
      <source>时间段门禁不通行</source>
      <translation>Outside access hours</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/videoaudiownd.cpp" />
      <source>本时间段禁止通行</source>
      <translation>No entry at this time</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/videoaudiownd.cpp" />
      <source>可视对讲设置</source>
      <translation>Video intercom</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/videoaudiownd.cpp" />
      <source>可视对讲功能</source>
      <translation>Video intercom</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/videoaudiownd.cpp" />
      <source>所有文件 (*)</source>
      <translation>All files (*)</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/videoaudiownd.cpp" />
      <source>无效的音频文件</source>
      <translation>Not a valid audio file</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/videoaudiownd.cpp" />
      <source>无效数据</source>
      <translation>Invalid data</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/videoaudiownd.cpp" />
      <source>上传音频文件失败</source>
      <translation>Uploading the audio file failed</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/workparameterwnd.cpp" />
      <source>工作模式选择:</source>
      <translation>Work mode:</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/workparameterwnd.cpp" />
      <source>传输协议选择:</source>
      <translation>Protocol:</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/workparameterwnd.cpp" />
      <source>平台地址2-key:</source>
      <translation>Platform 2 key:</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/workparameterwnd.cpp" />
      <source>平台地址2-secret:</source>
      <translation>Platform 2 secret:</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/workparameterwnd.cpp" />
      <source>平台地址2-tcp地址:</source>
      <translation>Platform 2 TCP address:</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/workparameterwnd.cpp" />
      <source>平台地址2-http地址:</source>
      <translation>Platform 2 HTTP address:</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/workparameterwnd.cpp" />
      <source>Halden平台门禁通行时间控制开关</source>
      <translation>Halden platform access hours</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/workparameterwnd.cpp" />
      <source>单机模式</source>
      <translation>Stand-alone</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/workparameterwnd.cpp" />
      <source>联网模式</source>
      <translation>Networked</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/workparameterwnd.cpp" />
      <source>ZOOS2.0协议</source>
      <translation>ZOOS2.0 protocol</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/workparameterwnd.cpp" />
      <source>读取设置错误</source>
      <translation>Cannot read the settings</translation>
    </message>
    <message>
      <location filename="../../parameters/pages/workparameterwnd.cpp" />
      <source>输入错误</source>
      <translation>Wrong input</translation>
    </message>
    <message>
      <location filename="../../platform/src/dialog.cpp" />
      <source>浏览</source>
      <translation>Browse</translation>
    </message>
    <message>
      <location filename="../../platform/src/ipaddress.cpp" />
      <source>%1，第 %2 段（共 4 段）</source>
      <translation>%1, octet %2 of 4</translation>
    </message>
    <message>
      <location filename="../../platform/src/uiseam.cpp" />
      <source>是(&amp;Y)</source>
      <translation>&amp;Yes</translation>
    </message>
    <message>
      <location filename="../../platform/src/uiseam.cpp" />
      <source>否(&amp;N)</source>
      <translation>&amp;No</translation>
    </message>
  </context>
</TS>
