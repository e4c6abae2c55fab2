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
      placeholder: {
        readOnly: 'Acceso de solo lectura — solo visualización',
        waiting: 'Esperando la respuesta…',
        starting: 'Iniciando el entorno de ejecución…',
        disconnected: 'Conéctate para chatear',
      },
      runtime: {
        title: 'Entorno de OpenCode',
        bodyPrefix:
          'El entorno del agente no se está ejecutando. Inícialo desde la barra de herramientas, o ejecuta',
        bodySuffix: 'tú mismo y conéctate en:',
      },
      starting: {
        title: 'Iniciando el entorno local…',
        body: 'El primer inicio puede tardar un poco mientras el servidor del agente prepara sus herramientas.',
        bodyWeb:
          'La aplicación de escritorio está iniciando su servidor de agente; esta página se conectará cuando esté listo.',
      },
      connect: 'Conectar',
      greeting: {
        title: '¿En qué trabajamos?',
        hint: 'Haz una pregunta o describe el análisis que tienes en mente.',
      },
      status: {
        paused: 'En pausa — el agente necesita tu respuesta abajo',
        startingSession: 'Iniciando la sesión en su carpeta…',
        working: 'Trabajando…',
      },
      subagentFallback: 'un subagente',
      latest: 'Lo último',
    },
    turn: {
      worked: 'Trabajo realizado',
      workedFor: 'Tardó {{duration}}',
    },
    message: {
      copy: 'Copiar',
      edit: 'Editar',
      revert: 'Volver hasta aquí',
      copyFailed: 'No se pudo copiar al portapapeles.',
      editing: {
        cancel: 'Cancelar',
        send: 'Enviar',
      },
      confirm: {
        title: '¿Descartar todo lo posterior?',
        body: 'La conversación vuelve a este mensaje y se descartan este y todos los mensajes posteriores, junto con los cambios de archivos de esos turnos. No se puede deshacer.',
        edit: 'Editar y reenviar',
        revert: 'Volver aquí',
      },
      helpful: 'Útil',
      notHelpful: 'No es útil',
    },
    agentMessage: {
      previewTitle: 'Vista previa de {{path}}',
    },
    tool: {
      status: {
        pending: 'Pendiente',
        running: 'En ejecución',
        waiting: 'Esperando',
        success: 'Correcto',
        warning: 'Advertencia',
        failed: 'Falló',
      },
      verb: {
        ran: 'Ejecutó',
        created: 'Creó',
        edited: 'Editó',
        read: 'Leyó',
        searched: 'Buscó',
        listed: 'Listó',
        fetched: 'Descargó',
      },
      group: {
        phrase: {
          ran_one: 'ejecutó un comando',
          ran_other: 'ejecutó {{count}} comandos',
          created_one: 'creó un archivo',
          created_other: 'creó {{count}} archivos',
          edited_one: 'editó un archivo',
          edited_other: 'editó {{count}} archivos',
          read_one: 'leyó un archivo',
          read_other: 'leyó {{count}} archivos',
          searched_one: 'hizo una búsqueda',
          searched_other: 'hizo {{count}} búsquedas',
          listed_one: 'listó archivos',
          listed_other: 'listó archivos',
          fetched_one: 'descargó una página',
          fetched_other: 'descargó {{count}} páginas',
          default_one: 'hizo un paso',
          default_other: 'hizo {{count}} pasos',
        },
        failedCount_one: '{{count}} falló',
        failedCount_other: '{{count}} fallaron',
      },
    },
    subagents: {
      openRow: 'Abrir este subagente en el panel',
    },
    reviewer: {
      heading: 'Revisor',
      findingCount_one: '· {{count}} hallazgo',
      findingCount_other: '· {{count}} hallazgos',
      dismissedCount_one: '· {{count}} descartado',
      dismissedCount_other: '· {{count}} descartados',
      badge: {
        ok: 'OK',
        warn: 'Aviso',
        error: 'Error',
      },
      checkTag: {
        citation: 'cita',
        number: 'número',
        figure: 'figura ↔ código',
        domain: 'dominio',
        integrity: 'integridad',
      },
      dismissAria: 'Descartar hallazgo: {{title}}',
      dismissTitle: 'Descartar este hallazgo',
      allDismissed: 'Todos los hallazgos descartados.',
      recheck_one: 'Volver a revisar {{count}} hallazgo abierto',
      recheck_other: 'Volver a revisar {{count}} hallazgos abiertos',
      recheckTitle: 'Pedir al revisor que vuelva a mirar estos hallazgos',
      recheckBusy: 'Ya hay una revisión en curso; inténtalo de nuevo cuando termine',
    },
    artifact: {
      kind: {
        figure: 'Figura',
        script: 'Script',
        report: 'Informe',
        table: 'Tabla',
        notebook: 'Cuaderno',
        model: 'Modelo',
        data: 'Datos',
      },
      via: '· mediante {{tool}}',
      open: 'Abrir',
    },
    compaction: {
      label: 'Contexto compactado',
      autoBody:
        'La conversación se acercaba a la ventana de contexto del modelo, así que los turnos anteriores se resumieron automáticamente.',
      manualBody:
        'Los turnos anteriores se resumieron a petición tuya para liberar espacio en la ventana de contexto del modelo.',
      overflowBody:
        'El contexto se había desbordado antes de compactarse, así que la última respuesta puede estar incompleta.',
      at: 'Cuándo: {{time}}',
      originalKept: 'La conversación original completa sigue guardada localmente.',
      whileRunning: 'Espera a que termine el turno actual antes de comprimir.',
      failed: 'No se pudo comprimir el contexto.',
      done: 'Contexto comprimido. La próxima respuesta usará la conversación compactada.',
    },
    historyRepair: {
      reason: {
        unknown:
          'Un mensaje guardado de la llamada a {{tool}} está dañado, así que el agente no puede continuar esta conversación.',
      },
      someTool: 'herramienta',
      offer_one: 'Volver a justo antes descarta {{count}} mensaje y resuelve el problema.',
      offer_other: 'Volver a justo antes descarta {{count}} mensajes y resuelve el problema.',
      action: 'Reparar la conversación',
      noTarget:
        'No se encontró ningún mensaje anterior al que volver; empieza una conversación nueva para continuar.',
      confirm: {
        title: '¿Volver a antes del mensaje dañado?',
        body: 'Se descartan el mensaje dañado y todo lo posterior. No se puede deshacer.',
        action: 'Volver atrás',
      },
    },
    stall: {
      keepWaiting: 'Seguir esperando',
      stopTurn: 'Detener el turno',
    },
    historyRetry: 'Reintentar',
    literatureEvidence: {
      warning:
        'Revisa esta cita: {{ids}} no aparece en los resultados bibliográficos de este turno.',
      showAnswer: 'Mostrar la respuesta sin verificar',
    },
    interaction: {
      askedBy: 'Preguntado por {{origin}}',
      question: {
        heading: 'El agente necesita tu respuesta',
        other: 'Otra cosa…',
        customPlaceholder: 'O escribe tu propia respuesta…',
      },
      permission: {
        heading: 'El agente pide permiso:',
      },
      skip: 'Omitir',
      submit: 'Enviar',
      reject: 'Rechazar',
      alwaysAllow: 'Permitir siempre',
      allowOnce: 'Permitir una vez',
    },
    composer: {
      placeholder: {
        default: 'Pregunta lo que quieras',
        shell: 'Ejecutar un comando de shell en la carpeta de trabajo',
        arguments: 'Argumentos (opcionales) — Intro para ejecutar',
      },
      shellMode: {
        badge: 'shell',
        title: 'Se ejecuta directamente en la carpeta de trabajo de la sesión',
      },
      source: {
        skill: 'habilidad',
        mcp: 'mcp',
      },
      command: {
        chipTitle: 'Este comando se ejecuta al enviar',
        removeAria: 'Quitar el comando',
      },
      reference: {
        scanning: 'Leyendo el espacio de trabajo…',
        chipTitle: 'Esta conversación se citará para el agente',
        removeAria: 'Quitar la referencia',
      },
      attach: {
        addAria: 'Añadir archivos',
        title: 'Añadir archivos locales al espacio de trabajo',
      },
      error: {
        addFiles: 'No se pudieron añadir los archivos: {{message}}',
        paste: 'No se pudo guardar lo pegado: {{message}}',
      },
      file: {
        removeAria: 'Quitar {{name}}',
      },
      approval: {
        menuTitle: '¿Cómo se aprueban las acciones del agente?',
        approve: {
          label: 'Aprobar por mí',
          description: 'Pregunta antes de borrar, instalar o trabajar en remoto',
        },
        full: {
          label: 'Acceso total',
          description: 'Ejecuta cualquier comando sin preguntar',
        },
      },
      stop: {
        aria: 'Detener',
        title: 'Interrumpir este turno (Esc)',
      },
      send: {
        aria: 'Enviar',
      },
      compact: {
        title: 'Compactar el contexto',
        confirmTitle: '¿Compactar el contexto?',
        confirmBody:
          'Los turnos anteriores se resumen para que la conversación vuelva a caber en la ventana de contexto del modelo. La conversación completa sigue guardada localmente.',
        confirmAction: 'Compactar',
      },
    },
    localCommand: {
      newDescription: 'Borrar el contexto del chat en esta carpeta',
      clearDescription: 'Igual que /new; los archivos se quedan en esta carpeta',
    },
    find: {
      placeholder: 'Buscar en la conversación',
      matchCase: 'Distinguir mayúsculas',
      regex: 'Expresión regular',
      previous: 'Coincidencia anterior',
      next: 'Coincidencia siguiente',
      close: 'Cerrar búsqueda',
      noResults: 'sin resultados',
    },
    linkMenu: {
      openLink: 'Abrir enlace',
      copyLink: 'Copiar enlace',
      openFile: 'Abrir archivo',
      openWithDefault: 'Abrir con la aplicación predeterminada',
      copyPath: 'Copiar ruta',
      copied: 'Copiado',
    },
    meta: {
      durationTitle: 'Cuánto tardó esta respuesta',
      costTitle: 'Cuánto costó este turno',
      context: '{{used}} / {{limit}} ({{percent}} %)',
      tokensOnly: '{{used}} tokens',
      tokens: {
        input: 'Entrada: {{n}}',
        cacheRead: 'Lectura de caché: {{n}}',
        cacheWrite: 'Escritura de caché: {{n}}',
        output: 'Salida: {{n}}',
        reasoning: 'Razonamiento: {{n}}',
      },
      contextOf: 'Contexto en uso: {{used}} de {{limit}}',
      contextUnknown: 'Contexto en uso: {{used}} (ventana desconocida)',
    },
    modelNotice: {
      replaced: 'El modelo predeterminado {{old}} ya no está disponible; se cambió a {{model}}',
    },
    turnNav: {
      label: 'Navegación por turnos',
      jump: 'Ir al turno {{turn}}',
      turn: 'Turno {{turn}}',
    },
    selection: {
      quote: 'Citar',
      explain: 'Explicar',
      explainPrompt: 'Explica esta parte con más detalle.',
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
  },
};
