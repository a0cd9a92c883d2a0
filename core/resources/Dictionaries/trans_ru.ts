<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="en_US">
    <context>
        <name>ActionComment3D</name>
        <message>
            <source>Set leader start point on face</source>
            <translation>Укажите на грани начальную точку выноски</translation>
        </message>
        <message>
            <source>Set point of text position</source>
            <translation>Укажите точку положения текста</translation>
        </message>
        <message>
            <source>Enter comment</source>
            <translation>Ввод комментария</translation>
        </message>
        <message>
            <source>Comment</source>
            <translation>Комментарий</translation>
        </message>
    </context>
    <context>
        <name>AnimationMaker</name>
        <message>
            <source>Animation</source>
            <translation>Анимация</translation>
        </message>
        <message>
            <source>Animation Maker</source>
            <translation>Создание анимации</translation>
        </message>
        <message>
            <source>File</source>
            <translation>Файл</translation>
        </message>
        <message>
            <source>Control</source>
            <translation>Управление</translation>
        </message>
        <message>
            <source>Stop Animation</source>
            <translation>Остановить анимацию</translation>
        </message>
        <message>
            <source>Play Animation</source>
            <translation>Воспроизвести анимацию</translation>
        </message>
        <message>
            <source>Repeat Animation</source>
            <translation>Повторять анимацию</translation>
        </message>
        <message>
            <source>Speed</source>
            <translation>Скорость</translation>
        </message>
    </context>
    <context>
        <name>CrossSection</name>
        <message>
            <source>Section planes</source>
            <translation>Плоскости сечения</translation>
        </message>
        <message>
            <source>Add</source>
            <translation>Добавить</translation>
        </message>
        <message>
            <source>Add the section plane</source>
            <translation>Добавить плоскость сечения</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>Удалить</translation>
        </message>
        <message>
            <source>Remove the section plane</source>
            <translation>Удалить плоскость сечения</translation>
        </message>
        <message>
            <source>Angle</source>
            <translation>Угол</translation>
        </message>
        <message>
            <source>Offset</source>
            <translation>Смещение</translation>
        </message>
        <message>
            <source>Options</source>
            <translation>Параметры</translation>
        </message>
        <message>
            <source>Closed</source>
            <translation>Замкнутое</translation>
        </message>
        <message>
            <source>Fill the holes</source>
            <translation>Заполнить отверстия в сечении</translation>
        </message>
        <message>
            <source>Reversed</source>
            <translation>Обратное</translation>
        </message>
        <message>
            <source>Reverse the direction of the section plane</source>
            <translation>Обратить направление плоскости сечения</translation>
        </message>
        <message>
            <source>Section plane</source>
            <translation>Плоскость сечения</translation>
        </message>
    </context>
    <context>
        <name>DocumentCustomizePage</name>
        <message>
            <source>Visualization</source>
            <translation>Визуализация</translation>
        </message>
        <message>
            <source>Customize the Visualization</source>
            <translation>Настройка визуализации</translation>
        </message>
        <message>
            <source>Render Quality</source>
            <translation>Качество отображения</translation>
        </message>
        <message>
            <source>Low (faster)</source>
            <translation>Низкое (быстрее)</translation>
        </message>
        <message>
            <source>High (slower)</source>
            <translation>Высокое (медленнее)</translation>
        </message>
        <message>
            <source>&amp;Deviation:</source>
            <translation>&amp;Отклонение:</translation>
        </message>
        <message>
            <source> mm</source>
            <translation> мм</translation>
        </message>
        <message>
            <source>Document Properties</source>
            <translation>Свойства документа</translation>
        </message>
        <message>
            <source>Preview</source>
            <translation>Просмотр</translation>
        </message>
    </context>
    <context>
        <name>EnvironmentCustomizePage</name>
        <message>
            <source>Environment</source>
            <translation>Окружение</translation>
        </message>
        <message>
            <source>Customize the Environment</source>
            <translation>Настройка окружения</translation>
        </message>
        <message>
            <source>Viewport</source>
            <translation>Окно вида</translation>
        </message>
        <message>
            <source>Background</source>
            <translation>Фон</translation>
        </message>
        <message>
            <source>Gradient color</source>
            <translation>Градиентный цвет</translation>
        </message>
        <message>
            <source>Top Color</source>
            <translation>Цвет сверху</translation>
        </message>
        <message>
            <source>Bottom Color</source>
            <translation>Цвет снизу</translation>
        </message>
        <message>
            <source>Reset Color</source>
            <translation>Сбросить цвет</translation>
        </message>
    </context>
    <context>
        <name>EnvironmentPage</name>
        <message>
            <source>Color</source>
            <translation>Цвет</translation>
        </message>
    </context>
    <context>
        <name>GeneralCustomizePage</name>
        <message>
            <source>General</source>
            <translation>Общие</translation>
        </message>
        <message>
            <source>Customize the General Settings</source>
            <translation>Общие настройки</translation>
        </message>
        <message>
            <source>Language</source>
            <translation>Язык</translation>
        </message>
    </context>
    <context>
        <name>GrAssemblyObject</name>
        <message>
            <source>Assembly</source>
            <translation>Сборка</translation>
        </message>
    </context>
    <context>
        <name>GrCloseButton</name>
        <message>
            <source>Close</source>
            <translation>Закрыть</translation>
        </message>
    </context>
    <context>
        <name>GrDocument</name>
        <message>
            <source>ZynViewer</source>
            <translation>ZynViewer</translation>
        </message>
        <message>
            <source>Cannot write file %1.</source>
            <translation>Не удаётся записать файл %1.</translation>
        </message>
    </context>
    <context>
        <name>GrGraphicsScene</name>
        <message>
            <source>Num bodies</source>
            <translation>Число тел</translation>
        </message>
        <message>
            <source>Num triangles</source>
            <translation>Число треугольников</translation>
        </message>
    </context>
    <context>
        <name>GrInstanceObject</name>
        <message>
            <source>Instance</source>
            <translation>Вставка</translation>
        </message>
    </context>
    <context>
        <name>GrMeshObject</name>
        <message>
            <source>Mesh</source>
            <translation>Сетка</translation>
        </message>
    </context>
    <context>
        <name>GrModel</name>
        <message>
            <source>Model</source>
            <translation>Модель</translation>
        </message>
    </context>
    <context>
        <name>GrSolidObject</name>
        <message>
            <source>Solid</source>
            <translation>Тело</translation>
        </message>
    </context>
    <context>
        <name>GrSpaceInstance</name>
        <message>
            <source>Solid</source>
            <translation>Тело</translation>
        </message>
        <message>
            <source>Linear Dimension</source>
            <translation>Линейный размер</translation>
        </message>
    </context>
    <context>
        <name>GrSpaceInstanceObject</name>
        <message>
            <source>Instance</source>
            <translation>Вставка</translation>
        </message>
    </context>
    <context>
        <name>GrSurfaceObject</name>
        <message>
            <source>Solid</source>
            <translation>Тело</translation>
        </message>
    </context>
    <context>
        <name>ImportCustomizePage</name>
        <message>
            <source>Import</source>
            <translation>Импорт</translation>
        </message>
        <message>
            <source>Import settings</source>
            <translation>Настройки импорта</translation>
        </message>
        <message>
            <source>General</source>
            <translation>Общие</translation>
        </message>
        <message>
            <source>Automatically stitch
 surfaces into shells</source>
            <translation>Автоматически сшивать
 поверхности в оболочки</translation>
        </message>
        <message>
            <source>Stitch precision</source>
            <translation>Точность сшивки</translation>
        </message>
        <message>
            <source>merge file solids</source>
            <translation>объединять тела файла</translation>
        </message>
        <message>
            <source>SAT</source>
            <translation>SAT</translation>
        </message>
        <message>
            <source>STEP</source>
            <translation>STEP</translation>
        </message>
    </context>
    <context>
        <name>ImportSettingsPage</name>
        <message>
            <source>Read solids</source>
            <translation>Читать тела</translation>
        </message>
        <message>
            <source>Read surfaces</source>
            <translation>Читать поверхности</translation>
        </message>
        <message>
            <source>Read curves</source>
            <translation>Читать кривые</translation>
        </message>
        <message>
            <source>Read points</source>
            <translation>Читать точки</translation>
        </message>
    </context>
    <context>
        <name>LinearDimension</name>
        <message>
            <source>Linear Dimension</source>
            <translation>Линейный размер</translation>
        </message>
        <message>
            <source>Dimension</source>
            <translation>Размер</translation>
        </message>
        <message>
            <source>File</source>
            <translation>Файл</translation>
        </message>
        <message>
            <source>Text position</source>
            <translation>Положение текста</translation>
        </message>
        <message>
            <source>Above</source>
            <translation>Сверху</translation>
        </message>
        <message>
            <source>Center</source>
            <translation>По центру</translation>
        </message>
        <message>
            <source>Under</source>
            <translation>Снизу</translation>
        </message>
        <message>
            <source>Left</source>
            <translation>Слева</translation>
        </message>
        <message>
            <source>Right</source>
            <translation>Справа</translation>
        </message>
        <message>
            <source>Dimension line position</source>
            <translation>Положение размерной линии</translation>
        </message>
        <message>
            <source>Offset</source>
            <translation>Смещение</translation>
        </message>
    </context>
    <context>
        <name>MainWindow</name>
        <message>
            <source>Ready</source>
            <translation>Готово</translation>
        </message>
        <message>
            <source>&amp;New</source>
            <translation>&amp;Создать</translation>
        </message>
        <message>
            <source>New File</source>
            <translation>Новый файл</translation>
        </message>
        <message>
            <source>Create a new file.</source>
            <translation>Создать новый файл.</translation>
        </message>
        <message>
            <source>&amp;Open...</source>
            <translation>&amp;Открыть...</translation>
        </message>
        <message>
            <source>Open Model</source>
            <translation>Открыть модель</translation>
        </message>
        <message>
            <source>Open an existing model.</source>
            <translation>Открыть существующую модель.</translation>
        </message>
        <message>
            <source>&amp;Save</source>
            <translation>&amp;Сохранить</translation>
        </message>
        <message>
            <source>Save Model</source>
            <translation>Сохранить модель</translation>
        </message>
        <message>
            <source>Save the model to the disk.</source>
            <translation>Сохранить модель на диск.</translation>
        </message>
        <message>
            <source>Save &amp;As...</source>
            <translation>Сохранить &amp;как...</translation>
        </message>
        <message>
            <source>Save Model As</source>
            <translation>Сохранить модель как</translation>
        </message>
        <message>
            <source>Save the model with a new name.</source>
            <translation>Сохранить модель под новым именем.</translation>
        </message>
        <message>
            <source>Add...</source>
            <translation>Добавить...</translation>
        </message>
        <message>
            <source>Add component</source>
            <translation>Добавить компонент</translation>
        </message>
        <message>
            <source>Add the component in current document.</source>
            <translation>Добавить компонент в текущий документ.</translation>
        </message>
        <message>
            <source>C&amp;lose All</source>
            <translation>&amp;Закрыть все</translation>
        </message>
        <message>
            <source>Close All Documents</source>
            <translation>Закрыть все документы</translation>
        </message>
        <message>
            <source>E&amp;xit</source>
            <translation>В&amp;ыход</translation>
        </message>
        <message>
            <source>Ctrl+Q</source>
            <translation>Ctrl+Q</translation>
        </message>
        <message>
            <source>Exit</source>
            <translation>Выход</translation>
        </message>
        <message>
            <source>Quit the application</source>
            <translation>Завершить работу приложения</translation>
        </message>
        <message>
            <source>Cu&amp;t</source>
            <translation>&amp;Вырезать</translation>
        </message>
        <message>
            <source>Cut the current selection's contents to the clipboard</source>
            <translation>Вырезать выделенное в буфер обмена</translation>
        </message>
        <message>
            <source>&amp;Copy</source>
            <translation>&amp;Копировать</translation>
        </message>
        <message>
            <source>Copy the current selection's contents to the clipboard</source>
            <translation>Копировать выделенное в буфер обмена</translation>
        </message>
        <message>
            <source>&amp;Paste</source>
            <translation>Вст&amp;авить</translation>
        </message>
        <message>
            <source>Paste the clipboard's contents into the current selection</source>
            <translation>Вставить содержимое буфера обмена на место выделенного</translation>
        </message>
        <message>
            <source>About</source>
            <translation>О программе</translation>
        </message>
        <message>
            <source>Display program&lt;br /&gt;information, version number and copyright</source>
            <translation>Показать сведения&lt;br /&gt;о программе, номер версии и авторские права</translation>
        </message>
        <message>
            <source>Animation</source>
            <translation>Анимация</translation>
        </message>
        <message>
            <source>Title Groups Visible</source>
            <translation>Показывать названия групп</translation>
        </message>
        <message>
            <source>Rendering Information</source>
            <translation>Сведения об отображении</translation>
        </message>
        <message>
            <source>Minimize the Ribbon</source>
            <translation>Свернуть ленту</translation>
        </message>
        <message>
            <source>Ctrl+F1</source>
            <translation>Ctrl+F1</translation>
        </message>
        <message>
            <source>Show only the tab names on the Ribbon</source>
            <translation>Показывать на ленте только названия вкладок</translation>
        </message>
        <message>
            <source>Settings</source>
            <translation>Настройки</translation>
        </message>
        <message>
            <source>Shift+F1</source>
            <translation>Shift+F1</translation>
        </message>
        <message>
            <source>General Settings</source>
            <translation>Общие настройки</translation>
        </message>
        <message>
            <source>Show the general settings of the application.</source>
            <translation>Показать общие настройки приложения.</translation>
        </message>
        <message>
            <source>File</source>
            <translation>Файл</translation>
        </message>
        <message>
            <source>Recent Files</source>
            <translation>Последние файлы</translation>
        </message>
        <message>
            <source>Customize</source>
            <translation>Настроить</translation>
        </message>
        <message>
            <source>Information</source>
            <translation>Информация</translation>
        </message>
        <message>
            <source>&lt;p&gt;A viewer of 3D engineering models: assemblies read from the common exchange formats, shown, measured and sectioned.&lt;/p&gt;</source>
            <translation>&lt;p&gt;Программа просмотра инженерных 3D-моделей: сборки из распространённых обменных форматов можно просматривать, измерять и рассекать.&lt;/p&gt;</translation>
        </message>
        <message>
            <source>ZynViewer</source>
            <translation>ZynViewer</translation>
        </message>
        <message>
            <source>Open Containing Folder</source>
            <translation>Открыть папку с файлом</translation>
        </message>
        <message>
            <source>Full File Path to Clipboard</source>
            <translation>Копировать полный путь к файлу</translation>
        </message>
        <message>
            <source>Open recent file</source>
            <translation>Открытие последнего файла</translation>
        </message>
        <message>
            <source>File name is empty</source>
            <translation>Имя файла не задано</translation>
        </message>
        <message>
            <source>File doesn't exist</source>
            <translation>Файл не существует</translation>
        </message>
        <message>
            <source>%1 doesn't exist. Remove it from recent files?</source>
            <translation>%1 не существует. Удалить его из списка последних файлов?</translation>
        </message>
        <message>
            <source>Writing file</source>
            <translation>Запись файла</translation>
        </message>
        <message>
            <source>Reading file</source>
            <translation>Чтение файла</translation>
        </message>
        <message>
            <source>File saved</source>
            <translation>Файл сохранён</translation>
        </message>
        <message>
            <source>File not saved</source>
            <translation>Файл не сохранён</translation>
        </message>
        <message>
            <source>Error reading file %1.
The %2 format is not supported.</source>
            <translation>Ошибка чтения файла %1.
Формат %2 не поддерживается.</translation>
        </message>
        <message>
            <source>File loaded</source>
            <translation>Файл загружен</translation>
        </message>
    </context>
    <context>
        <name>OpenGLCustomizePage</name>
        <message>
            <source>Graphics</source>
            <translation>Графика</translation>
        </message>
        <message>
            <source>Customize the OpenGL</source>
            <translation>Настройка OpenGL</translation>
        </message>
        <message>
            <source>OpenGL</source>
            <translation>OpenGL</translation>
        </message>
        <message>
            <source>Hardware Information</source>
            <translation>Сведения об оборудовании</translation>
        </message>
        <message>
            <source>Vendor:</source>
            <translation>Производитель:</translation>
        </message>
        <message>
            <source>no information</source>
            <translation>нет сведений</translation>
        </message>
        <message>
            <source>Version:</source>
            <translation>Версия:</translation>
        </message>
        <message>
            <source>Device:</source>
            <translation>Устройство:</translation>
        </message>
        <message>
            <source>Available Features</source>
            <translation>Доступные возможности</translation>
        </message>
        <message>
            <source>&amp;Vertical synchronization</source>
            <translation>&amp;Вертикальная синхронизация</translation>
        </message>
        <message>
            <source>Use vertex &amp;buffer object (VBO)</source>
            <translation>Использовать &amp;буферы вершин (VBO)</translation>
        </message>
        <message>
            <source>Use &amp;shaders</source>
            <translation>Использовать &amp;шейдеры</translation>
        </message>
    </context>
    <context>
        <name>PerformanceCustomizePage</name>
        <message>
            <source>Performance</source>
            <translation>Производительность</translation>
        </message>
        <message>
            <source>Customize the Performance</source>
            <translation>Настройка производительности</translation>
        </message>
        <message>
            <source>General</source>
            <translation>Общие</translation>
        </message>
        <message>
            <source>Dynamic View Mode</source>
            <translation>Динамический режим</translation>
        </message>
        <message>
            <source>&amp;Hide edges</source>
            <translation>&amp;Скрывать рёбра</translation>
        </message>
        <message>
            <source>&amp;Antialiasing</source>
            <translation>&amp;Сглаживание</translation>
        </message>
        <message>
            <source>Culling Methods</source>
            <translation>Методы отсечения</translation>
        </message>
        <message>
            <source>Pixel Culling</source>
            <translation>Отсечение по размеру</translation>
        </message>
        <message>
            <source>&amp;Minimum size of objects:</source>
            <translation>&amp;Наименьший размер объектов:</translation>
        </message>
        <message>
            <source> pixel</source>
            <translation> пикс.</translation>
        </message>
        <message>
            <source>&amp;Frustum culling</source>
            <translation>Отсечение по &amp;пирамиде видимости</translation>
        </message>
    </context>
    <context>
        <name>PluginSpec</name>
        <message>
            <source>"%1" is missing</source>
            <translation>Отсутствует "%1"</translation>
        </message>
        <message>
            <source>Value for key "%1" is not a string</source>
            <translation>Значение ключа "%1" не является строкой</translation>
        </message>
        <message>
            <source>Value for key "%1" is not a bool</source>
            <translation>Значение ключа "%1" не является логическим</translation>
        </message>
        <message>
            <source>Value for key "%1" is not an array of objects</source>
            <translation>Значение ключа "%1" не является массивом объектов</translation>
        </message>
        <message>
            <source>Value for key "%1" is not a string and not an array of strings</source>
            <translation>Значение ключа "%1" не является ни строкой, ни массивом строк</translation>
        </message>
        <message>
            <source>Value "%2" for key "%1" has invalid format</source>
            <translation>Значение "%2" ключа "%1" имеет неверный формат</translation>
        </message>
        <message>
            <source>Resolving dependencies failed because state != Read</source>
            <translation>Не удалось разрешить зависимости: состояние не Read</translation>
        </message>
        <message>
            <source>Loading the library failed because state != Resolved</source>
            <translation>Не удалось загрузить библиотеку: состояние не Resolved</translation>
        </message>
        <message>
            <source>Plugin is not valid (does not derive from IPlugin)</source>
            <translation>Недопустимый модуль (не наследует IPlugin)</translation>
        </message>
        <message>
            <source>Initializing the plugin failed because state != Loaded</source>
            <translation>Не удалось инициализировать модуль: состояние не Loaded</translation>
        </message>
        <message>
            <source>Internal error: have no plugin instance to initialize</source>
            <translation>Внутренняя ошибка: нет экземпляра модуля для инициализации</translation>
        </message>
        <message>
            <source>Plugin initialization failed: %1</source>
            <translation>Ошибка инициализации модуля: %1</translation>
        </message>
        <message>
            <source>Cannot perform extensionsInitialized because state != Initialized</source>
            <translation>Нельзя выполнить extensionsInitialized: состояние не Initialized</translation>
        </message>
        <message>
            <source>Internal error: have no plugin instance to perform extensionsInitialized</source>
            <translation>Внутренняя ошибка: нет экземпляра модуля для extensionsInitialized</translation>
        </message>
    </context>
    <context>
        <name>PreviewScreenshot</name>
        <message>
            <source>Screenshot Preview</source>
            <translation>Просмотр снимка</translation>
        </message>
    </context>
    <context>
        <name>QObject</name>
        <message>
            <source>&amp;Select</source>
            <translation>&amp;Выбрать</translation>
        </message>
        <message>
            <source>Select Parts</source>
            <translation>Выбор деталей</translation>
        </message>
        <message>
            <source>Select entities, components, and so on.</source>
            <translation>Выбор элементов, компонентов и т. д.</translation>
        </message>
        <message>
            <source>Perspective</source>
            <translation>Перспектива</translation>
        </message>
        <message>
            <source>Perspective View</source>
            <translation>Перспективный вид</translation>
        </message>
        <message>
            <source>Display the perspective view of the model.</source>
            <translation>Показать модель в перспективе.</translation>
        </message>
        <message>
            <source>Zoom Fit</source>
            <translation>Показать всё</translation>
        </message>
        <message>
            <source>Zoom the entire model to the full screen.</source>
            <translation>Показать всю модель во весь экран.</translation>
        </message>
        <message>
            <source>Front</source>
            <translation>Спереди</translation>
        </message>
        <message>
            <source>Front View</source>
            <translation>Вид спереди</translation>
        </message>
        <message>
            <source>Rotate the model to the front view and zoom it to the full screen.</source>
            <translation>Повернуть модель к виду спереди и показать во весь экран.</translation>
        </message>
        <message>
            <source>Back</source>
            <translation>Сзади</translation>
        </message>
        <message>
            <source>Back View</source>
            <translation>Вид сзади</translation>
        </message>
        <message>
            <source>Rotate the model to the back view and zoom it to the full screen.</source>
            <translation>Повернуть модель к виду сзади и показать во весь экран.</translation>
        </message>
        <message>
            <source>Top</source>
            <translation>Сверху</translation>
        </message>
        <message>
            <source>Top View</source>
            <translation>Вид сверху</translation>
        </message>
        <message>
            <source>Rotate the model to the top view and zoom it to the full screen.</source>
            <translation>Повернуть модель к виду сверху и показать во весь экран.</translation>
        </message>
        <message>
            <source>Bottom</source>
            <translation>Снизу</translation>
        </message>
        <message>
            <source>Bottom View</source>
            <translation>Вид снизу</translation>
        </message>
        <message>
            <source>Rotate the model to the bottom view and zoom it to the full screen.</source>
            <translation>Повернуть модель к виду снизу и показать во весь экран.</translation>
        </message>
        <message>
            <source>Left</source>
            <translation>Слева</translation>
        </message>
        <message>
            <source>Left View</source>
            <translation>Вид слева</translation>
        </message>
        <message>
            <source>Rotate the model to the left view and zoom it to the full screen.</source>
            <translation>Повернуть модель к виду слева и показать во весь экран.</translation>
        </message>
        <message>
            <source>Right</source>
            <translation>Справа</translation>
        </message>
        <message>
            <source>Right View</source>
            <translation>Вид справа</translation>
        </message>
        <message>
            <source>Rotate the model to the right view and zoom it to the full screen.</source>
            <translation>Повернуть модель к виду справа и показать во весь экран.</translation>
        </message>
        <message>
            <source>Isometric XYZ</source>
            <translation>Изометрия XYZ</translation>
        </message>
        <message>
            <source>Isometric View</source>
            <translation>Изометрический вид</translation>
        </message>
        <message>
            <source>Rotate the model to the isometric view and zoom it to the full screen.</source>
            <translation>Повернуть модель к изометрическому виду и показать во весь экран.</translation>
        </message>
        <message>
            <source>Wireframe</source>
            <translation>Каркас</translation>
        </message>
        <message>
            <source>Wireframe Mode</source>
            <translation>Каркасный режим</translation>
        </message>
        <message>
            <source>Display the model in the wireframe rendering mode with unshaded faces.</source>
            <translation>Показать модель каркасом без закраски граней.</translation>
        </message>
        <message>
            <source>Wireframe with Visible Edges</source>
            <translation>Каркас с видимыми рёбрами</translation>
        </message>
        <message>
            <source>Wireframe Model with Visible Edges Only</source>
            <translation>Каркас только с видимыми рёбрами</translation>
        </message>
        <message>
            <source>Display the model in the wireframe rendering mode without hidden edges.</source>
            <translation>Показать модель каркасом без невидимых рёбер.</translation>
        </message>
        <message>
            <source>Shaded</source>
            <translation>Тонированный</translation>
        </message>
        <message>
            <source>Shaded Model</source>
            <translation>Тонированная модель</translation>
        </message>
        <message>
            <source>Display the shaded model without edges.</source>
            <translation>Показать тонированную модель без рёбер.</translation>
        </message>
        <message>
            <source>Shaded with Edges</source>
            <translation>Тонированный с рёбрами</translation>
        </message>
        <message>
            <source>Shaded Model with Edges </source>
            <translation>Тонированная модель с рёбрами </translation>
        </message>
        <message>
            <source>Display the model in the wireframe rendering mode with shaded faces.</source>
            <translation>Показать модель каркасом с закрашенными гранями.</translation>
        </message>
        <message>
            <source>Show/Hide Feature Manager</source>
            <translation>Показать/скрыть дерево модели</translation>
        </message>
        <message>
            <source>Go to the Feature in Model Tree</source>
            <translation>Перейти к элементу в дереве модели</translation>
        </message>
        <message>
            <source>Pan</source>
            <translation>Сдвиг</translation>
        </message>
        <message>
            <source>Pan View</source>
            <translation>Сдвиг вида</translation>
        </message>
        <message>
            <source>Move the view in any direction planar to the screen.</source>
            <translation>Сдвигать вид в любом направлении в плоскости экрана.</translation>
        </message>
        <message>
            <source>Rotate</source>
            <translation>Вращение</translation>
        </message>
        <message>
            <source>Rotate View</source>
            <translation>Вращение вида</translation>
        </message>
        <message>
            <source>Rotate the model view in free direction.</source>
            <translation>Свободно вращать вид модели.</translation>
        </message>
        <message>
            <source>Orbit</source>
            <translation>Орбита</translation>
        </message>
        <message>
            <source>Orbit View</source>
            <translation>Орбита вида</translation>
        </message>
        <message>
            <source>Orbit the camera view around the model using a virtual trackball.</source>
            <translation>Вращать камеру вокруг модели виртуальным трекболом.</translation>
        </message>
        <message>
            <source>Zoom In/Out</source>
            <translation>Масштаб</translation>
        </message>
        <message>
            <source>Zoom Model In/Out</source>
            <translation>Увеличить/уменьшить модель</translation>
        </message>
        <message>
            <source>Zoom the model in or out by dragging the pointer up and down.</source>
            <translation>Увеличивать или уменьшать модель движением указателя вверх и вниз.</translation>
        </message>
        <message>
            <source>Zoom to Selection</source>
            <translation>Показать выделенное</translation>
        </message>
        <message>
            <source>Zoom the model to the size of selected object.</source>
            <translation>Показать модель по размеру выделенного объекта.</translation>
        </message>
        <message>
            <source>Hide Selected Features</source>
            <translation>Скрыть выделенные элементы</translation>
        </message>
        <message>
            <source>Show Selected Features</source>
            <translation>Показать выделенные элементы</translation>
        </message>
        <message>
            <source>&amp;Save Screenshot</source>
            <translation>&amp;Сохранить снимок экрана</translation>
        </message>
        <message>
            <source>Save Screenshot</source>
            <translation>Сохранить снимок экрана</translation>
        </message>
        <message>
            <source>Capture the entire screen and save as a file.</source>
            <translation>Снять весь экран и сохранить в файл.</translation>
        </message>
        <message>
            <source>Animation</source>
            <translation>Анимация</translation>
        </message>
        <message>
            <source>Play Animation</source>
            <translation>Воспроизвести анимацию</translation>
        </message>
        <message>
            <source>MIX</source>
            <translation>МЦХ</translation>
        </message>
        <message>
            <source>Calc MIX Data</source>
            <translation>Вычислить массо-центровочные характеристики</translation>
        </message>
        <message>
            <source>Delete Selected Features</source>
            <translation>Удалить выделенные элементы</translation>
        </message>
        <message>
            <source>Comment</source>
            <translation>Комментарий</translation>
        </message>
        <message>
            <source>Add 3D comment</source>
            <translation>Добавить 3D-комментарий</translation>
        </message>
        <message>
            <source>Settings</source>
            <translation>Настройки</translation>
        </message>
        <message>
            <source>Section planes settings</source>
            <translation>Настройки плоскостей сечения</translation>
        </message>
        <message>
            <source>Section mode</source>
            <translation>Режим сечения</translation>
        </message>
        <message>
            <source>Enable section mode</source>
            <translation>Включить режим сечения</translation>
        </message>
        <message>
            <source>dim</source>
            <translation>разм</translation>
        </message>
        <message>
            <source>Zyn File Format</source>
            <translation>Формат файлов Zyn</translation>
        </message>
        <message>
            <source>ACIS File Format</source>
            <translation>Формат файлов ACIS</translation>
        </message>
        <message>
            <source>IGES File Format</source>
            <translation>Формат файлов IGES</translation>
        </message>
        <message>
            <source>PARASOLID File Format</source>
            <translation>Формат файлов PARASOLID</translation>
        </message>
        <message>
            <source>STEP File Format</source>
            <translation>Формат файлов STEP</translation>
        </message>
        <message>
            <source>STL File Format</source>
            <translation>Формат файлов STL</translation>
        </message>
        <message>
            <source>VRML File Format</source>
            <translation>Формат файлов VRML</translation>
        </message>
        <message>
            <source>JT File Format</source>
            <translation>Формат файлов JT</translation>
        </message>
        <message>
            <source>All Supported Formats</source>
            <translation>Все поддерживаемые форматы</translation>
        </message>
        <message>
            <source>&amp;Tools</source>
            <translation>&amp;Инструменты</translation>
        </message>
        <message>
            <source>New settings will be applied after you restart ZynViewer.</source>
            <translation>Новые настройки вступят в силу после перезапуска ZynViewer.</translation>
        </message>
    </context>
    <context>
        <name>Qtitan::RibbonBar</name>
        <message>
            <source>Minimize the Ribbon</source>
            <translation>Свернуть ленту</translation>
        </message>
        <message>
            <source>Customize</source>
            <translation>Настроить</translation>
        </message>
        <message>
            <source>Customize Quick Access Toolbar</source>
            <translation>Настроить панель быстрого доступа</translation>
        </message>
    </context>
    <context>
        <name>RibbonFiller</name>
        <message>
            <source>&amp;Home</source>
            <translation>&amp;Главная</translation>
        </message>
        <message>
            <source>File</source>
            <translation>Файл</translation>
        </message>
    </context>
    <context>
        <name>ScreenshotMaker</name>
        <message>
            <source>Screenshot</source>
            <translation>Снимок экрана</translation>
        </message>
        <message>
            <source>Image Maker</source>
            <translation>Создание изображения</translation>
        </message>
        <message>
            <source>File</source>
            <translation>Файл</translation>
        </message>
        <message>
            <source>&amp;Save Screenshot</source>
            <translation>&amp;Сохранить снимок экрана</translation>
        </message>
        <message>
            <source>Image</source>
            <translation>Изображение</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Размер</translation>
        </message>
        <message>
            <source>Width</source>
            <translation>Ширина</translation>
        </message>
        <message>
            <source>Height</source>
            <translation>Высота</translation>
        </message>
        <message>
            <source>Background</source>
            <translation>Фон</translation>
        </message>
        <message>
            <source>Default</source>
            <translation>По умолчанию</translation>
        </message>
        <message>
            <source>Default backGround</source>
            <translation>Фон по умолчанию</translation>
        </message>
        <message>
            <source>Transparent</source>
            <translation>Прозрачный</translation>
        </message>
        <message>
            <source>Transparent background</source>
            <translation>Прозрачный фон</translation>
        </message>
        <message>
            <source>Color</source>
            <translation>Цвет</translation>
        </message>
        <message>
            <source>Color backGround</source>
            <translation>Цветной фон</translation>
        </message>
        <message>
            <source>Image backGround</source>
            <translation>Фон из изображения</translation>
        </message>
        <message>
            <source>Theme Colors</source>
            <translation>Цвета темы</translation>
        </message>
        <message>
            <source>Standard Colors</source>
            <translation>Стандартные цвета</translation>
        </message>
        <message>
            <source>Image from File</source>
            <translation>Изображение из файла</translation>
        </message>
        <message>
            <source>Random</source>
            <translation>Произвольный</translation>
        </message>
        <message>
            <source>Save Image As</source>
            <translation>Сохранить изображение как</translation>
        </message>
        <message>
            <source>Unable to save image</source>
            <translation>Не удаётся сохранить изображение</translation>
        </message>
        <message>
            <source>All Images</source>
            <translation>Все изображения</translation>
        </message>
        <message>
            <source>Image File Name</source>
            <translation>Файл изображения</translation>
        </message>
        <message>
            <source>Unable to load image</source>
            <translation>Не удаётся загрузить изображение</translation>
        </message>
    </context>
    <context>
        <name>SubWindow</name>
        <message>
            <source>&amp;Home</source>
            <translation>&amp;Главная</translation>
        </message>
        <message>
            <source>&amp;Navigation</source>
            <translation>&amp;Навигация</translation>
        </message>
        <message>
            <source>Continuous Orbit</source>
            <translation>Непрерывное вращение</translation>
        </message>
        <message>
            <source>Tools</source>
            <translation>Инструменты</translation>
        </message>
        <message>
            <source>Animation</source>
            <translation>Анимация</translation>
        </message>
        <message>
            <source>Comment</source>
            <translation>Комментарий</translation>
        </message>
        <message>
            <source>&amp;View</source>
            <translation>&amp;Вид</translation>
        </message>
        <message>
            <source>&amp;Orientation</source>
            <translation>&amp;Ориентация</translation>
        </message>
        <message>
            <source>&amp;Rendering Mode</source>
            <translation>&amp;Режим отображения</translation>
        </message>
        <message>
            <source>&amp;Plugins</source>
            <translation>&amp;Модули</translation>
        </message>
        <message>
            <source>Cannot write file %1.</source>
            <translation>Не удаётся записать файл %1.</translation>
        </message>
        <message>
            <source>Error reading file %1.</source>
            <translation>Ошибка чтения файла %1.</translation>
        </message>
        <message>
            <source>The file(%1) has unknown format.</source>
            <translation>Файл (%1) имеет неизвестный формат.</translation>
        </message>
        <message>
            <source>The file(%1) was created in a later version.</source>
            <translation>Файл (%1) создан в более поздней версии.</translation>
        </message>
        <message>
            <source>Writing error</source>
            <translation>Ошибка записи</translation>
        </message>
        <message>
            <source>This format is not available for writing</source>
            <translation>Запись в этом формате недоступна</translation>
        </message>
        <message>
            <source>The file %1 cannot keep 3D comments or section planes.</source>
            <translation>Файл %1 не может хранить 3D-комментарии и плоскости сечения.</translation>
        </message>
        <message>
            <source>3D comments that will not be saved: %1</source>
            <translation>Не будет сохранено 3D-комментариев: %1</translation>
        </message>
        <message>
            <source>Section planes that will not be saved: %1</source>
            <translation>Не будет сохранено плоскостей сечения: %1</translation>
        </message>
        <message>
            <source>Save without them? Choose No to save in another format.</source>
            <translation>Сохранить без них? Выберите «Нет», чтобы сохранить в другом формате.</translation>
        </message>
        <message>
            <source>Save As</source>
            <translation>Сохранить как</translation>
        </message>
        <message>
            <source>The document has been modified.
Do you want to save your changes?</source>
            <translation>Документ был изменён.
Сохранить изменения?</translation>
        </message>
    </context>
    <context>
        <name>QPlatformTheme</name>
        <message>
            <source>&amp;No</source>
            <translation>&amp;Нет</translation>
        </message>
        <message>
            <source>&amp;Yes</source>
            <translation>&amp;Да</translation>
        </message>
        <message>
            <source>Abort</source>
            <translation>Прервать</translation>
        </message>
        <message>
            <source>Apply</source>
            <translation>Применить</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Отмена</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Закрыть</translation>
        </message>
        <message>
            <source>Close without Saving</source>
            <translation>Закрыть без сохранения</translation>
        </message>
        <message>
            <source>Discard</source>
            <translation>Не сохранять</translation>
        </message>
        <message>
            <source>Don't Save</source>
            <translation>Не сохранять</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>Справка</translation>
        </message>
        <message>
            <source>Ignore</source>
            <translation>Пропустить</translation>
        </message>
        <message>
            <source>N&amp;o to All</source>
            <translation>Н&amp;ет для всех</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>ОК</translation>
        </message>
        <message>
            <source>Open</source>
            <translation>Открыть</translation>
        </message>
        <message>
            <source>Reset</source>
            <translation>Сбросить</translation>
        </message>
        <message>
            <source>Restore Defaults</source>
            <translation>Восстановить значения по умолчанию</translation>
        </message>
        <message>
            <source>Retry</source>
            <translation>Повторить</translation>
        </message>
        <message>
            <source>Save</source>
            <translation>Сохранить</translation>
        </message>
        <message>
            <source>Save All</source>
            <translation>Сохранить все</translation>
        </message>
        <message>
            <source>Yes to &amp;All</source>
            <translation>Да для &amp;всех</translation>
        </message>
    </context>
    <context>
        <name>TitleTreePanel</name>
        <message>
            <source>Feature manager</source>
            <translation>Дерево модели</translation>
        </message>
    </context>
</TS>
