<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>QObject</name>
    <message>
        <source>All</source>
        <translation>Все</translation>
    </message>
    <message>
        <source>Angle</source>
        <translation>Угол</translation>
    </message>
    <message>
        <source>Area</source>
        <translation>Площадь</translation>
    </message>
    <message>
        <source>Axis distance</source>
        <translation>Осевое расстояние</translation>
    </message>
    <message>
        <source>Component Summary</source>
        <translation>Сводка компонента</translation>
    </message>
    <message>
        <source>Coordinates</source>
        <translation>Координаты</translation>
    </message>
    <message>
        <source>Coordinates of center of mass</source>
        <translation>Координаты центра масс</translation>
    </message>
    <message>
        <source>Curve</source>
        <translation>Кривая</translation>
    </message>
    <message>
        <source>Diameter</source>
        <translation>Диаметр</translation>
    </message>
    <message>
        <source>Directions of the principal axes</source>
        <translation>Векторы направлений главных центральных осей инерции</translation>
    </message>
    <message>
        <source>Distance</source>
        <translation>Расстояние</translation>
    </message>
    <message>
        <source>Degrees</source>
        <translation>Градусы</translation>
    </message>
    <message>
        <source>Mass</source>
        <translation>Масса</translation>
    </message>
    <message>
        <source>Matrix of central moments of inertia</source>
        <translation>Моменты инерции относительно центральных осей координат</translation>
    </message>
    <message>
        <source>Matrix of moments of inertia in the current coordinate system</source>
        <translation>Моменты инерции относительно исходных осей координат</translation>
    </message>
    <message>
        <source>Maximum distance</source>
        <translation>Максимальное расстояние</translation>
    </message>
    <message>
        <source>Measure</source>
        <translation>Измерения</translation>
    </message>
    <message>
        <source>Meters</source>
        <translation>Метры</translation>
    </message>
    <message>
        <source>Millimeters</source>
        <translation>Миллиметры</translation>
    </message>
    <message>
        <source>Minimum distance</source>
        <translation>Минимальное расстояние</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Имя</translation>
    </message>
    <message>
        <source>Radians</source>
        <translation>Радианы</translation>
    </message>
    <message>
        <source>Radius</source>
        <translation>Радиус</translation>
    </message>
    <message>
        <source>Radius max</source>
        <translation>Максимальный радиус</translation>
    </message>
    <message>
        <source>Radius min</source>
        <translation>Минимальный радиус</translation>
    </message>
    <message>
        <source>Solid</source>
        <translation>Тело</translation>
    </message>
    <message>
        <source>Surface</source>
        <translation>Поверхность</translation>
    </message>
    <message>
        <source>To clipboard</source>
        <translation>Копировать в буфер</translation>
    </message>
    <message>
        <source>Total information</source>
        <translation>Общая информация</translation>
    </message>
    <message>
        <source>Total length</source>
        <translation>Общая длина</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Значение</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Объем</translation>
    </message>
    <message>
        <source>axis</source>
        <translation>ось</translation>
    </message>
    <message>
        <source>curve to curve</source>
        <translation>кривая кривая</translation>
    </message>
    <message>
        <source>curve to point</source>
        <translation>кривая точка</translation>
    </message>
    <message>
        <source>deg</source>
        <translation>гр</translation>
    </message>
    <message>
        <source>m</source>
        <translation>м</translation>
    </message>
    <message>
        <source>m^2</source>
        <translation>м^2</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>мм</translation>
    </message>
    <message>
        <source>m^3</source>
        <translation>м^3</translation>
    </message>
    <message>
        <source>mm^3</source>
        <translation>мм^3</translation>
    </message>
    <message>
        <source>density</source>
        <translation>плотность</translation>
    </message>
    <message>
        <source>not available</source>
        <translation>нет данных</translation>
    </message>
    <message>
        <source>mm^2</source>
        <translation>мм^2</translation>
    </message>
    <message>
        <source>point</source>
        <translation>точка</translation>
    </message>
    <message>
        <source>point to point</source>
        <translation>точка точка</translation>
    </message>
    <message>
        <source>rad</source>
        <translation>рад</translation>
    </message>
    <message>
        <source>surface to curve</source>
        <translation>поверхность кривая</translation>
    </message>
    <message>
        <source>surface to surface</source>
        <translation>поверхность поверхность</translation>
    </message>
    <message>
        <source>surface to vertex</source>
        <translation>поверхность точка</translation>
    </message>
</context>
</TS>
