import type { Catalogue } from '../catalogue';

export const es: Catalogue = {
  common: {
    actions: {
      save: 'Guardar',
      cancel: 'Cancelar',
      remove: 'Quitar',
    },
  },
  nav: {
    projects: {
      title: 'Proyectos',
    },
    history: {
      title: 'Historial',
    },
    sidebar: {
      label: 'Barra lateral',
      sections: 'Secciones de la barra lateral',
      tabs: {
        work: 'Trabajo',
        spaces: 'Espacios',
        settings: 'Ajustes',
      },
      collapse: 'Contraer la barra lateral',
      collapseWithShortcut: 'Contraer la barra lateral ({{shortcut}})',
      expand: 'Expandir la barra lateral',
      expandWithShortcut: 'Expandir la barra lateral ({{shortcut}})',
    },
    work: {
      newConversation: 'Nueva conversación',
      search: 'Buscar',
      agents: 'Agentes',
      skills: 'Habilidades',
    },
    projectList: {
      all: 'Todos los proyectos',
      allCount: 'Todos los proyectos +{{count}}',
      add: 'Añadir proyecto',
      fromScratch: 'Empezar desde cero',
      existingFolder: 'Usar una carpeta existente',
      newProject: 'Nuevo proyecto',
      imported: 'importado',
      pinned: 'Fijado',
      renameHint: 'Doble clic para cambiar el nombre',
      newSessionIn: 'Nueva sesión en {{name}}',
      actions: 'Acciones del proyecto',
      newSession: 'Nueva sesión',
      rename: 'Cambiar nombre',
      openFolder: 'Abrir carpeta',
      pin: 'Fijar',
      unpin: 'Desfijar',
      removeAction: 'Quitar',
      noSessions: 'Aún no hay sesiones.',
      search: 'Buscar proyectos',
      noMatch: 'Ningún proyecto coincide.',
      columns: {
        name: 'Nombre',
        sources: 'Fuentes',
        updated: 'Actualizado',
      },
      openPath: 'Abrir {{path}}',
      more: 'Más',
      nameDialog: {
        title: 'Nombrar el proyecto',
        subtitle: 'Breve y fácil de reconocer',
        placeholder: 'Nombre del proyecto',
        default: 'Nuevo proyecto',
      },
      importDialog: {
        title: 'Importar una carpeta existente',
        text: 'Elige cómo debe usar Tamsu «{{name}}».',
        inPlace: 'Usar en su sitio',
        inPlaceHint:
          'Trabaja directamente con los archivos originales, sin duplicarlos. macOS puede pedir permiso para acceder a la carpeta elegida.',
        copy: 'Copiar al espacio de trabajo',
        copyHint:
          'Crea una copia gestionada y deja intacto el original, pero ocupa más espacio en disco.',
      },
      remove: {
        title: '¿Quitar {{name}}?',
        body: 'El proyecto se quita de la barra lateral. Los archivos del disco no se eliminan.',
        bodyCopy:
          'Se elimina la copia gestionada del espacio de trabajo. La carpeta de origen se conserva, pero las sesiones existentes ya no tendrán sus archivos de trabajo.',
        confirm: 'Quitar',
      },
    },
    sessions: {
      title: 'Sesiones',
      all: 'Todas las sesiones',
      allCount: 'Todas las sesiones +{{count}}',
      none: 'Aún no hay conversaciones.',
      working: 'Trabajando',
      chat: 'Chat',
      work: 'Trabajo',
      renameHint: 'Doble clic para cambiar el nombre',
      deleteNamed: 'Eliminar {{title}}',
      actions: 'Acciones de la sesión',
      rename: 'Cambiar nombre',
      addToProject: 'Añadir al proyecto',
      noProjects: 'Aún no hay proyectos',
      archive: 'Archivar',
      delete: 'Eliminar',
      newSession: 'Nueva sesión',
      deleteDialog: {
        title: '¿Eliminar la sesión?',
        body: 'Se eliminarán {{title}} y sus mensajes. No se puede deshacer.',
      },
    },
    inbox: {
      title: 'Bandeja de entrada',
      markAllRead: 'Marcar todo como leído',
      waiting: 'Te está esperando',
      finished: 'Terminada',
    },
    connection: {
      connecting: 'Conectando con el entorno del agente…',
      loading: 'Cargando conversaciones…',
      unavailable: 'Conexión no disponible. No se pueden actualizar las conversaciones.',
      loadFailed: 'No se pudieron cargar las conversaciones.',
      retry: 'Reintentar',
    },
    titles: {
      newConversation: 'Nueva conversación',
      untitled: 'Sin título',
      subtask: 'Subtarea',
    },
    age: {
      now: 'ahora',
    },
    timeGroups: {
      today: 'Hoy',
      yesterday: 'Ayer',
      week: 'Últimos 7 días',
      month: 'Últimos 30 días',
      older: 'Anteriores',
    },
    spaces: {
      groups: {
        knowledge: 'Conocimiento',
        connections: 'Conexiones',
        tools: 'Herramientas',
        workspace: 'Espacio de trabajo',
      },
      entries: {
        memory: 'Memoria',
        connectors: 'Conectores',
        browser: 'Navegador',
        computer: 'Uso del ordenador',
        compute: 'Cómputo',
        files: 'Archivos',
        notebooks: 'Cuadernos',
        runs: 'Ejecuciones',
      },
    },
    settingsSections: {
      general: 'General',
      appearance: 'Apariencia',
      models: 'Modelos',
      runtime: 'Entorno',
      remote: 'Acceso remoto',
      privacy: 'Privacidad',
    },
    historyScreen: {
      title: 'Todas las sesiones',
      exportButton: 'Exportar',
      exporting: '{{count}} exportadas…',
      search: 'Buscar conversaciones',
      showArchived: 'Mostrar archivadas',
      noMatch: 'Ninguna conversación coincide.',
      loadMore: 'Cargar más',
      loading: 'Cargando…',
      archivedBadge: 'archivada',
      actionsFor: 'Acciones para {{title}}',
      restore: 'Restaurar',
      export: {
        title: '¿Exportar las conversaciones?',
        body: 'Cada conversación se escribe como archivo Markdown en la carpeta que elijas, de la más reciente a la más antigua, con un índice. No se elimina ni cambia nada.',
        bodySearch:
          'Las conversaciones que coinciden con «{{query}}» se escriben como archivos Markdown en la carpeta que elijas, con un índice. No se elimina ni cambia nada.',
        choose: 'Elegir una carpeta',
        done_one: 'Se exportó {{count}} conversación.',
        done_other: 'Se exportaron {{count}} conversaciones.',
        doneFailed_one: 'Se exportó {{count}} conversación; {{failed}} no se pudieron leer.',
        doneFailed_other: 'Se exportaron {{count}} conversaciones; {{failed}} no se pudieron leer.',
      },
    },
  },
  settings: {
    toast: {
      configRebuilt:
        'No se pudo leer el archivo de configuración del entorno del agente, así que se movió a {{path}} y se volvió a crear. Puede que haya que volver a añadir los proveedores y los servidores MCP.',
    },
    appearance: {
      theme: 'Tema',
      light: 'Claro',
      dark: 'Oscuro',
      system: 'Sistema',
    },
    page: {
      title: 'Configuración',
    },
  },
  runs: {
    title: 'Ejecuciones',
  },
  session: {
    statusLine: {
      interrupted: 'Interrumpido',
      done: 'Listo',
      unfinished: 'Interrumpido: este turno no terminó. Envía un mensaje nuevo para continuar.',
      contextCleared: 'Contexto del chat borrado. Los archivos siguen en la misma carpeta.',
      sendFailed: 'Error al enviar: {{message}}',
      loadFailed: 'No se pudieron cargar los mensajes: {{message}}',
    },
    group: {
      defaultName: 'Pantalla {{n}}',
      defaultProject: 'Predeterminado',
      newScreen: 'Nueva pantalla',
      close: 'Cerrar pantalla',
      tabs: 'Pantallas',
      emptyTitle: 'Esta pantalla está vacía',
      emptyHint:
        'Inicia aquí una conversación nueva o arrastra una conversación o un panel a esta pantalla.',
    },
    splitInto: {
      right: 'Dividir a la derecha',
      down: 'Dividir abajo',
    },
    live: {
      title: 'Espacio de trabajo',
      pane: {
        newConversation: 'Nueva conversación',
        conversation: 'Conversación',
        terminal: 'Terminal',
        files: 'Archivos',
        close: 'Cerrar panel',
        zoom: 'Ocupar la pantalla',
        unzoom: 'Restaurar la disposición',
        draftHint: 'Arrastra la barra de título para mover este panel a otro borde o pantalla.',
      },
    },
    modelNotice: {
      replaced: 'El modelo predeterminado {{old}} ya no está disponible; se cambió a {{model}}',
    },
    compaction: {
      whileRunning: 'Espera a que termine el turno actual antes de comprimir.',
      failed: 'No se pudo comprimir el contexto.',
      done: 'Contexto comprimido. La próxima respuesta usará la conversación compactada.',
    },
    attachments: {
      imagesUnsent: 'No se pudo leer {{names}}: el mensaje se envió sin la imagen.',
    },
  },
  inspector: {
    viewer: {
      invalid: 'Enlace de visor no válido.',
      close: 'Cerrar visor',
    },
  },
  errors: {},
  pages: {
    notebooks: {
      title: 'Cuadernos',
    },
    files: {
      title: 'Archivos',
    },
    skills: {
      title: 'Habilidades',
    },
    notFound: {
      title: '404 — No encontrado',
      hint: 'Esta página no existe.',
      backLink: 'Volver al espacio de trabajo',
    },
    agents: {
      title: 'Agentes',
    },
    signIn: {
      title: 'Iniciar sesión en Tamsu',
      text: 'La IA de tu laboratorio funciona a través de tu cuenta de Tamsu. Inicia sesión una vez en este ordenador para empezar.',
      button: 'Iniciar sesión con Tamsu',
      checkCode:
        'Comprueba que este código coincide con el que aparece en tu navegador y confírmalo allí:',
      codeLabel: 'Código de inicio de sesión',
      waiting: 'Esperando la confirmación…',
      openAgain: 'Abrir el navegador de nuevo',
      unreachable: 'No se pudo contactar con Tamsu: {{message}}',
      badAnswer: 'Tamsu envió una respuesta incompleta',
      expired: 'El código caducó. Empieza de nuevo.',
      refused: 'Se rechazó el inicio de sesión.',
    },
    token: {
      title: 'Acceso remoto',
      text: 'Introduce el token de acceso de la aplicación de escritorio → Ajustes → Acceso remoto.',
      field: 'Token de acceso',
      connect: 'Conectar',
      failed: 'Falló el cambio de acceso remoto',
    },
    palette: {
      title: 'Paleta de comandos',
      placeholder: 'Escribe un comando…',
      empty: 'Sin resultados.',
      actions: {
        new: 'Nueva sesión',
        analyze: 'Analizar mis datos (nuevo flujo)',
        review: 'Auditar un informe (trazabilidad)',
        notebooks: 'Abrir cuadernos',
        skills: 'Gestionar habilidades',
        settings: 'Abrir ajustes',
        theme: 'Cambiar tema (claro / oscuro)',
        tour: 'Repetir la visita guiada',
      },
    },
    jump: {
      title: 'Ir a',
      empty: 'Sin coincidencias',
      newSession: 'Nueva sesión en {{project}}',
      newTerminal: 'Nuevo terminal en {{project}}',
      newScreen: 'Nueva pantalla en {{project}}',
      sessionFallback: 'Sesiones',
      sections: {
        actions: 'Acciones',
        projects: 'Proyectos',
        screens: 'Pantallas',
        panes: 'Paneles abiertos',
        sessions: 'Sesiones',
      },
    },
    home: {
      greeting: 'Listo cuando tú lo estés.',
      greetingNamed: 'Listo cuando tú lo estés, {{name}}.',
      startWith: 'Empieza con…',
      exampleFailed: 'No se pudo preparar el ejemplo: {{message}}',
    },
    starters: {
      demo: {
        title: 'Un análisis de demostración, de principio a fin',
        description:
          'Simula un conjunto de datos, ajusta un modelo y genera una figura y un informe trazable.',
      },
      analyze: {
        title: 'Analizar mis datos',
        description: 'Indica al agente un archivo que añadiste; recibe figuras y un informe.',
      },
      audit: {
        title: 'Auditar la trazabilidad de un informe',
        description: 'Revisa citas, cifras sin fuente y la coherencia entre figuras y código.',
      },
      'example-airway': {
        title: 'Explorar un ejemplo: RNA-seq y dexametasona',
        description:
          'Recuentos reales de células de las vías respiratorias: expresión diferencial, enriquecimiento de rutas, figuras e informe.',
      },
      'example-climate': {
        title: 'Explorar un ejemplo: tendencias climáticas',
        description:
          'Datos reales de NASA GISTEMP — tendencia, comparación por décadas, figura e informe.',
      },
    },
    tour: {
      stepOf: 'Paso {{current}} de {{total}}',
      later: 'Más tarde',
      start: 'Empezar',
      skip: 'Omitir',
      back: 'Atrás',
      next: 'Siguiente',
      done: 'Listo',
      runExample: 'Ejecutar el ejemplo',
      welcome: {
        title: 'Te damos la bienvenida a Tamsu',
        body: 'Tamsu es tu asistente de investigación: analiza tus datos, genera figuras e informes y te muestra de dónde sale cada resultado. Aquí tienes lo esencial en un minuto.',
      },
      steps: {
        composer: {
          title: 'Pregunta lo que quieras',
          body: 'Describe tu pregunta o tarea con tus palabras. Intro para enviar, Esc para interrumpir.',
        },
        attach: {
          title: 'Añade tus datos',
          body: 'Arrastra un archivo a la ventana o haz clic aquí. Tamsu trabaja con él en la carpeta de la sesión.',
        },
        mode: {
          title: 'Primero, planifica',
          body: 'En el modo Plan, Tamsu estudia la petición y propone un plan sin cambiar ningún archivo. Cambia a Construir cuando el plan te convenza.',
        },
        approval: {
          title: 'Tú tienes el control',
          body: 'Con «Aprobar por mí», Tamsu te pide permiso antes de eliminar, instalar o conectarse en remoto.',
        },
        sidebar: {
          title: 'Encuentra tu trabajo',
          body: 'Cada conversación es una sesión. Agrupa tus sesiones en un proyecto, vinculado a una carpeta de tu ordenador.',
        },
        starters: {
          title: 'Pruébalo ahora',
          body: 'Ejecuta el ejemplo «RNA-seq y dexametasona» para ver cómo Tamsu analiza recuentos reales y genera figuras y un informe trazable, de principio a fin.',
          bodyHidden:
            'Escribe tu primera petición en el cuadro de abajo. Agranda la ventana para ver los ejemplos listos debajo.',
        },
      },
    },
  },
};
